
// One step of the edge-avoiding wavelet filter on the illumination: a 5x5
// B-spline kernel whose taps lie st pixels apart, each weighted down where
// the normal or the distance differs (another surface) or where the
// luminance differs by more than the two pixels' noise explains; pixels
// without a value weigh nothing. The variance is carried along as the variance of the
// weighted mean.

uniform sampler2D il,gd;   // illumination + variance, guide
uniform int st;            // tap spacing in pixels: 1, 2, 4, ...
uniform vec3 sg;           // strictness of normal, distance and luminance
out vec4 o;

float kw(int i){
    return i==0?.375:abs(i)==1?.25:.0625;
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
    for(int j=-2;j<=2;j++)
        for(int i=-2;i<=2;i++){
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
