#version 460
// What the denoiser's filter passes and its last pass share; each pass's own
// text follows.

const vec3 lw=vec3(.2126,.7152,.0722);   // luminance of linear red, green, blue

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

// Whether a pixel holding v has a value (a pixel left out has none, nor one
// whose neighbours were all left out): 1 or 0, a factor of its weight.
float valued(vec4 v){
    return v.a<0?0:1;
}

// The direction of a mean normal (the guide holds the mean, shorter than one
// where a pixel's samples met differently facing surfaces); zero stays zero.
// The normal weight compares a pixel's direction with a neighbour's mean
// itself, so that a neighbour on an edge weighs a little less (and no square
// root is taken per neighbour).
vec3 direction(vec3 m){
    return m*inversesqrt(max(dot(m,m),1e-30));
}

// The patch passes' four ways from a pixel to its eight neighbours, one of
// each opposite pair: a pair's patch distance is the same both ways, so each
// is reckoned once, the four in one texture.
const ivec2 patchWays[4]=ivec2[4](ivec2(1,0),ivec2(-1,1),ivec2(0,1),ivec2(1,1));
