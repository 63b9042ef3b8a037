
// One step of the edge-avoiding wavelet filter on the illumination: a 3x3
// kernel whose taps lie st pixels apart, each weighted down where the normal
// or the distance differs (another surface) or where the luminance differs
// by more than the two pixels' noise explains; pixels without a value weigh
// nothing. The variance is carried along as the variance of the weighted
// mean. The steps' result only guides the refining pass, which takes the
// light itself from the unfiltered pixels: a 5x5 kernel cost 25 taps a
// pixel instead of 9 and gave that guide nothing the refining pass used.

uniform sampler2D il,gd;   // illumination + variance, guide
uniform int st;            // tap spacing in pixels: 1, 2, 4, ...
uniform vec3 sg;           // strictness of normal, distance and luminance
out vec4 o;

// The kernel's weight of tap i (-1, 0 or 1) on one axis: the inner three of
// the cubic B-spline's five, which kept the figures of the 5x5 kernel where
// the hat (.25, .5, .25) lost a little at few samples.
float kw(int i){
    return i==0?.375:.25;
}

void main(){
    ivec2 p=ivec2(gl_FragCoord.xy);
    ivec2 e=textureSize(il,0)-1;
    vec4 cp=texelFetch(il,p,0),gp=texelFetch(gd,p,0);
    // A pixel left out has no guide of its own, nor a luminance to compare:
    // its neighbours are taken by their place alone then.
    bool og=gp.w>=0,ol=og&&cp.a>=0;
    float vb=noiseAround(il,p);
    float dz=slope(gd,p);
    float lp=dot(cp.rgb,lw);
    vec3 np=direction(gp.xyz);
    vec3 s=vec3(0);
    float v=0,ws=0;
    for(int j=-1;j<=1;j++)
        for(int i=-1;i<=1;i++){
            ivec2 q=p+ivec2(i,j)*st;
            if(any(lessThan(q,ivec2(0)))||any(greaterThan(q,e)))continue;
            vec4 cq=texelFetch(il,q,0),gq=texelFetch(gd,q,0);
            float w=kw(i)*kw(j)*valued(cq);
            if(w==0)continue;
            if(og&&(i!=0||j!=0)){
                // The normal's power and the distance's and luminance's
                // weights, as one exponential.
                float x=sg.x*log(max(dot(np,gq.xyz),1e-20))
                        -abs(gp.w-gq.w)/(sg.y*dz*length(vec2(i,j))*st+.001*gp.w+1e-6);
                if(ol)x-=abs(lp-dot(cq.rgb,lw))/(sg.z*sqrt(vb+cq.a)+1e-10);
                w*=exp(x);
            }
            s+=w*cq.rgb;
            v+=w*w*cq.a;
            ws+=w;
        }
    o=ws>0?vec4(s/ws,v/(ws*ws)):vec4(0,0,0,-1);
}
