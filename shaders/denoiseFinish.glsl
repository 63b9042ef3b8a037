#version 460
// Last pass of the denoiser: the filtered illumination times the albedo it
// was divided by, giving the picture's mean colour.

uniform sampler2D il,al;   // filtered illumination, albedo sum
uniform float n;           // samples summed
out vec4 o;

void main(){
    ivec2 p=ivec2(gl_FragCoord.xy);
    vec3 a=max(texelFetch(al,p,0).rgb/n,vec3(.15));   // as the first pass divided
    o=vec4(texelFetch(il,p,0).rgb*a,1);
}
