#version 460
// Last pass of the denoiser: the filtered illumination (of the diffuse light
// and of the gloss, where they were filtered apart) multiplied by the albedo
// it was divided by, giving the picture's mean colour. A pixel left out
// takes the mean albedo of its neighbours.

uniform sampler2D il,ig,al,gd;   // filtered illumination: diffuse, gloss; albedo sum; guide
uniform float n;                 // samples summed
out vec4 o;

void main(){
    ivec2 p=ivec2(gl_FragCoord.xy);
    vec3 a=texelFetch(al,p,0).rgb/n;
    if(texelFetch(gd,p,0).w<0){
        ivec2 e=textureSize(al,0)-1;
        vec4 s=vec4(0);
        for(int j=-1;j<=1;j++)
            for(int i=-1;i<=1;i++){
                ivec2 q=clamp(p+ivec2(i,j),ivec2(0),e);
                if(texelFetch(gd,q,0).w>=0)s+=vec4(texelFetch(al,q,0).rgb/n,1);
            }
        a=s.w>0?s.rgb/s.w:vec3(0);
    }
    a=max(a,vec3(.15));   // as the first pass divided
    vec4 d=texelFetch(il,p,0),g=texelFetch(ig,p,0);
    vec3 l=(d.a<0?vec3(0):d.rgb)+(g.a<0?vec3(0):g.rgb);
    o=vec4(l*a,1);
}
