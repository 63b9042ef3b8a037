#version 460
// First pass of the denoiser: from the sums of n samples, the illumination
// (the picture's mean divided by the albedo) with the variance of its mean's
// luminance, and the guide (unit normal, first hit's distance).

uniform sampler2D sm,mo,al,no;   // sums: colour, colour squared, albedo+distance, normal
uniform float n;                 // samples summed
layout(location=0) out vec4 il;  // illumination, variance of its luminance
layout(location=1) out vec4 gd;  // unit normal (zero where none), distance

// The albedo that the picture is divided by and later multiplied by again;
// kept off zero so that black surfaces and misses divide safely, and at .15
// or more: the light of a dark surface is mostly what its albedo does not
// scale (the gloss of the wood's coat), and dividing by a small albedo blows
// that up into false detail.
vec3 dv(vec3 a){
    return max(a,vec3(.15));
}

void main(){
    ivec2 p=ivec2(gl_FragCoord.xy);
    vec3 c=texelFetch(sm,p,0).rgb/n;
    vec3 m=texelFetch(mo,p,0).rgb/n;
    vec4 a=texelFetch(al,p,0)/n;
    vec4 q=texelFetch(no,p,0);
    vec3 d=dv(a.rgb);
    // Variance of the mean: the samples' unbiased variance divided by n.
    vec3 v=max(m-c*c,0)/max(n-1,1)/(d*d);
    // Channels taken as fully correlated, as a path's colours are.
    float s=dot(sqrt(v),vec3(.2126,.7152,.0722));
    il=vec4(c/d,s*s);
    gd=vec4(q.w>0?normalize(q.xyz):vec3(0),a.w);
}
