
// Second of the denoiser's patch passes: for the four ways at once, the
// distance between the patch around p and the patch around p + way: their
// squared differences averaged over the patch, a cross of five pixels (a
// 3x3 square did no better on the still life and reads nine).

uniform sampler2D df;   // squared differences, one way in each channel
out vec4 o;

void main(){
    ivec2 p=ivec2(gl_FragCoord.xy);
    ivec2 e=textureSize(df,0)-1;
    const ivec2 cross5[5]=ivec2[5](ivec2(0,0),ivec2(1,0),ivec2(-1,0),ivec2(0,1),ivec2(0,-1));
    o=vec4(0);
    for(int k=0;k<5;k++)
        o+=texelFetch(df,clamp(p+cross5[k],ivec2(0),e),0);
    o/=5;
}
