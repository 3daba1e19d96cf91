float4x4 wvp : WorldViewProjection;
float4x4 wv : WORLDVIEW;
float uoffset; float voffset; float UScale; float vscale;
float4 vecEye; float4 vecLightDir; float4x4 matWorld;
texture MainTexture < string name = "TextureMap\\Sight.dds"; int width = 64; int height = 64; >;
technique Sight {
  pass P0 {
    VertexShader = """ out vec2 uv; void main() { gl_Position = wvp * vec4(a_position.xyz, 1.0); uv = a_tex0.xy; } """;
    PixelShader = """ in vec2 uv; void main() { o_colour = texture(MainTexture, uv * vec2(UScale, vscale) + vec2(uoffset, voffset)); } """;
  }
}
