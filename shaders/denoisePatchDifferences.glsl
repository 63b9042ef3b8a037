
// First of the denoiser's patch passes (see denoisePatchMeans.glsl): between
// each pixel and the pixel each of the four ways from it, the squared
// difference of their colours as shown (a mean over the channels). A way out
// of the picture compares with the edge's pixel.

uniform sampler2D sh;   // the colour as shown
out vec4 o;

void main(){
    ivec2 p=ivec2(gl_FragCoord.xy);
    ivec2 e=textureSize(sh,0)-1;
    vec3 c=texelFetch(sh,p,0).rgb;
    for(int k=0;k<4;k++){
        vec3 t=c-texelFetch(sh,clamp(p+patchWays[k],ivec2(0),e),0).rgb;
        o[k]=dot(t,t)/3;
    }
}
