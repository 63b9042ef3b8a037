#version 460
// What the denoiser's filter passes share; each pass's own text follows.

const vec3 lw=vec3(.2126,.7152,.0722);   // luminance of linear red, green, blue

uniform sampler2D ct;   // samples in each part, as the first pass counted them
uniform int kc;         // which part's count weighs the input pixels; -1: each that has a value counts once

// The distance's change per pixel along the surface at p: of the two
// neighbours on each axis the nearer in distance, so that a silhouette's jump
// does not widen the tolerance of the pixels beside it.
float slope(sampler2D g,ivec2 p){
    ivec2 e=textureSize(g,0)-1;
    float c=texelFetch(g,p,0).w;
    float x=min(abs(texelFetch(g,clamp(p+ivec2(1,0),ivec2(0),e),0).w-c),abs(c-texelFetch(g,clamp(p-ivec2(1,0),ivec2(0),e),0).w));
    float y=min(abs(texelFetch(g,clamp(p+ivec2(0,1),ivec2(0),e),0).w-c),abs(c-texelFetch(g,clamp(p-ivec2(0,1),ivec2(0),e),0).w));
    return max(x,y);
}

// The variance held in .a around p, smoothed over 3x3: one pixel's own
// estimate from few samples is itself noisy. Pixels without a value (-1)
// count as none.
float noiseAround(sampler2D t,ivec2 p){
    ivec2 e=textureSize(t,0)-1;
    float v=0;
    for(int j=-1;j<=1;j++)
        for(int i=-1;i<=1;i++)
            v+=max(texelFetch(t,clamp(p+ivec2(i,j),ivec2(0),e),0).a,0)*(2-abs(i))*(2-abs(j))/16;
    return v;
}

// How much the pixel q of t, holding v, weighs: the samples behind it, or
// nothing where it has no value.
float count(vec4 v,ivec2 q){
    if(v.a<0)return 0;
    return kc<0?1:texelFetch(ct,q,0)[kc];
}
