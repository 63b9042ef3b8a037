#version 460
// First pass of the denoiser: from the sums of n samples, the illumination
// (the light divided by the albedo) with the variance of its mean's
// luminance, and the guide (mean normal, first hit's distance). With the
// gloss layers, the light of the samples whose path left the first surface
// diffusely and of those that took its gloss are two parts, each a sum over
// all n samples (zero where a sample went the other way), filtered apart and
// added at the end, so that the gloss, which the albedo does not explain, is
// not smoothed with the diffuse light.

uniform sampler2D sm,mo,al,no,gl,mx;   // sums: colour, colour squared, albedo+distance, normal, gloss, mixture
uniform float n;                       // samples summed
uniform int sp;                        // 1: the light is split by the gloss layers; 0: one part
layout(location=0) out vec4 il;        // (diffuse) illumination, variance of its luminance (-1: none)
layout(location=1) out vec4 ig;        // the gloss's likewise
layout(location=2) out vec4 gd;        // mean normal (zero where none), distance (-1: pixel left out)

const vec3 lw=vec3(.2126,.7152,.0722);

// The albedo that the picture is divided by and later multiplied by again;
// kept off zero so that black surfaces and misses divide safely, and at .15
// or more: the light of a dark surface is mostly what its albedo does not
// scale, and dividing by a small albedo blows that up into false detail.
vec3 dv(vec3 a){
    return max(a,vec3(.15));
}

// The mean illumination of n samples summing to s, with luminance squares
// summing to q, over the albedo d, and the variance of that mean's luminance
// (the samples' unbiased variance divided by n).
vec4 part(vec3 s,float q,vec3 d){
    vec3 m=s/n;
    float l=dot(m,lw);
    float v=max(q/n-l*l,0)/max(n-1,1);
    vec3 e=m/d;
    float r=l>0?dot(e,lw)/l:1/dot(d,lw);
    return vec4(e,v*r*r);
}

void main(){
    ivec2 p=ivec2(gl_FragCoord.xy);
    vec3 c=texelFetch(sm,p,0).rgb;
    vec4 a=texelFetch(al,p,0);
    vec4 q=texelFetch(no,p,0);
    // The caller marks a pixel whose sums are not all finite by a negative
    // distance and zeros elsewhere: it gives no light to its neighbours and
    // takes its own from them.
    if(a.w<0){
        il=ig=vec4(0,0,0,-1);
        gd=vec4(0,0,0,-1);
        return;
    }
    vec3 d=dv(a.rgb/n);
    gd=vec4(q.xyz/n,a.w/n);
    if(sp==1){
        vec4 g=texelFetch(gl,p,0);
        vec4 x=texelFetch(mx,p,0);
        il=part(c-g.rgb,x.w-x.z,d);
        ig=part(g.rgb,x.z,d);
    }else{
        // Variance of the mean: the samples' unbiased variance divided by n,
        // the channels taken as fully correlated, as a path's colours are.
        vec3 m=texelFetch(mo,p,0).rgb/n;
        vec3 e=c/n;
        vec3 v=max(m-e*e,0)/max(n-1,1)/(d*d);
        float s=dot(sqrt(v),lw);
        il=vec4(e/d,s*s);
        ig=vec4(0,0,0,-1);
    }
}
