
// Last filter pass of the denoiser: the unfiltered illumination once more,
// averaged over a wider Gaussian window with the wavelet steps' normal and
// distance weights, but with the
// luminance compared on the wavelet filter's result, which is nearly free of
// noise, instead of on the noisy pixels. It keeps the shading detail (wood
// grain, reflections) that the wavelet steps smooth over. The luminance
// tolerance narrows where the pixel's own noise is small, so that a picture
// without noise is left as it is.

uniform sampler2D il,fl,gd;   // illumination + variance unfiltered, filtered; guide
uniform int r;                // window radius in pixels
uniform vec3 sg;              // normal power, distance tolerance, relative luminance tolerance
out vec4 o;

void main(){
    ivec2 p=ivec2(gl_FragCoord.xy);
    ivec2 e=textureSize(il,0)-1;
    vec4 gp=texelFetch(gd,p,0);
    vec4 f=texelFetch(fl,p,0);
    // Where the wavelet steps found nothing there is nothing to refine.
    if(f.a<0||gp.w<0){
        o=f;
        return;
    }
    float fp=dot(f.rgb,lw);
    float dz=slope(gd,p);
    // Full tolerance where the noise is a third of the value or more.
    float tr=sg.z*min(1,3*sqrt(noiseAround(il,p))/(fp+1e-6))+1e-10;
    vec4 cp=texelFetch(il,p,0);
    float ws=valued(cp);
    vec3 s=ws*cp.rgb;
    for(int j=-r;j<=r;j++)
        for(int i=-r;i<=r;i++){
            ivec2 q=p+ivec2(i,j);
            if(i==0&&j==0||any(lessThan(q,ivec2(0)))||any(greaterThan(q,e)))continue;
            vec4 cq=texelFetch(il,q,0);
            float k=valued(cq);
            if(k==0)continue;
            vec4 gq=texelFetch(gd,q,0);
            float fq=dot(texelFetch(fl,q,0).rgb,lw);
            float wn=pow(max(0,dot(gp.xyz,gq.xyz)),sg.x);
            float wz=exp(-abs(gp.w-gq.w)/(sg.y*dz*length(vec2(i,j))+.001*gp.w+1e-6));
            float rl=abs(fp-fq)/(fp+fq+1e-4)/tr;
            float w=k*exp(-float(i*i+j*j)/(.5*float(r*r)))*wn*wz*exp(-rl*rl);
            s+=w*cq.rgb;
            ws+=w;
        }
    o=ws>0?vec4(s/ws,0):f;
}
