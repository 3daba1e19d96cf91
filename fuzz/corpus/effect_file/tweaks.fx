/* sliders, colours and vectors */
float shine < string UIWidget = "slider"; string UIName = "Shine"; float UIMin = 0; float UIMax = 8; float UIStep = 0.5; > = 2;
float4 tint < string UIWidget = "color"; string UIName = "Tint"; > = {1, 0.5, 0.25, 1};
float4 dir < string UIWidget = "vector"; string UIName = "Dir"; string function = "f"; string target = "t"; >;
bool flag = true;
int count = -3;
float3x3 rot = {1, 0, 0, 0, 1, 0, 0, 0, 1};
technique A < string note = "x"; > { pass { VertexShader = """ void main() {} """; PixelShader = """ void main() {} """; } }
technique9 B { pass P0 { VertexShader = """ void main() {} """; PixelShader = """ void main() {} """; } pass P1 { PixelShader = """ x """; VertexShader = """ y """; } }
