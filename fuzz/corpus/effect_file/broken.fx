float4 x = {1, 2;
