
// Last filter pass of the denoiser: the unfiltered illumination once more,
// over a wider Gaussian window, with the luminance compared on the wavelet
// filter's result (nearly free of noise) instead of on the noisy pixels, and
// with a first-order fit instead of a mean: within the window the light is
// taken as a linear function of the features (the mean normal, whose length
// falls where a pixel straddles an edge, and the distance), fitted by
// weighted least squares, and the fit's value at this pixel's own features
// is the result. Where a pixel is a mixture of two surfaces, its features
// and its light are the same mixture, so the fit follows an edge that a mean
// would smear, and the pixels on both sides of it can still average the
// noise away. The normal and distance weights are
// then only there to keep unrelated surfaces out of the window. The
// luminance tolerance narrows where the pixel's own noise is small, so that
// a picture without noise is left as it is.
//
// On an edge, though, a pixel's features are noisy too: which side each of
// its few samples fell on is chance, and its light and its mean normal share
// that chance, so the fit at its own features keeps it. The fit is taken
// instead at a normal averaged along the edge (see alongEdge), whose pixels
// straddle it by about the same share, moved there by ae of the way.

uniform sampler2D il,fl,gd;         // illumination + variance unfiltered, filtered; guide
uniform int r;                      // window radius in pixels
uniform vec3 sg;                    // normal power, distance tolerance, relative luminance tolerance
uniform float rg;                   // ridge of the fit, per unit of weight (0: a weighted mean, no fit)
uniform float ae;                   // 0 to 1: how far the fit's point moves to the normal along an edge
out vec4 o;

// The mean normal at p, where p's samples met differently facing surfaces
// (their mean is shorter than .99), averaged 1:2:1 with its two neighbours
// along the one of four directions (across, down and the diagonals) in
// which the guide changes least: along the edge, where the neighbours'
// shares of the two sides are about p's own. Elsewhere p's own. dz: the
// distance's change per pixel at p (slope).
vec3 alongEdge(ivec2 p,vec4 gp,float dz){
    if(dot(gp.xyz,gp.xyz)>=.99*.99)return gp.xyz;
    ivec2 e=textureSize(gd,0)-1;
    // The distance counts in units of its change per pixel, as elsewhere.
    vec4 sc=vec4(1,1,1,1/max(2*dz,1e-3*gp.w+1e-6));
    const ivec2 ways[4]=ivec2[4](ivec2(1,0),ivec2(0,1),ivec2(1,1),ivec2(1,-1));
    float least=1e30;
    vec3 best=gp.xyz;
    for(int k=0;k<4;k++){
        vec4 a=texelFetch(gd,clamp(p+ways[k],ivec2(0),e),0),b=texelFetch(gd,clamp(p-ways[k],ivec2(0),e),0);
        // A neighbour left out stands for p itself.
        if(a.w<0)a=gp;
        if(b.w<0)b=gp;
        vec4 da=(a-gp)*sc,db=(b-gp)*sc,dab=(a-b)*sc;
        float change=dot(da,da)+dot(db,db)+dot(dab,dab);
        if(change<least){
            least=change;
            best=(2*gp.xyz+a.xyz+b.xyz)/4;
        }
    }
    return best;
}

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
    vec3 np=direction(gp.xyz);
    float ds=max(dz*float(r),1e-3*gp.w+1e-6);
    // Full tolerance where the noise is a third of the value or more.
    float tr=sg.z*min(1,3*sqrt(noiseAround(il,p))/(fp+1e-6))+1e-10;
    float gs=1/(.5*float(r*r));
    // The distance's tolerance, for the window as a whole (half its radius
    // away); per neighbour it cost a square root and a division.
    float iz=1/(sg.y*dz*.5*float(r)+.001*gp.w+1e-6);
    int rr=r*r+r;
    vec4 cp=texelFetch(il,p,0);
    float ws=valued(cp);
    vec3 s=ws*cp.rgb;
    // The weighted sums of the fit, with x a pixel's features relative to
    // this pixel's own (the normal's three axes and the distance): of w x,
    // w x x' and w x times the light.
    bool fit=rg>0;
    vec4 sx=vec4(0);
    mat4 xx=mat4(0);
    mat4x3 xy=mat4x3(0);
    // A round window (the corners' Gaussian weight is small), row by row:
    // the rows' bounds, not a test inside them, are what saves the time.
    for(int j=-r;j<=r;j++){
        int h=int(sqrt(float(rr-j*j)));
        for(int i=-h;i<=h;i++){
            ivec2 q=p+ivec2(i,j);
            if(i==0&&j==0||any(lessThan(q,ivec2(0)))||any(greaterThan(q,e)))continue;
            vec4 cq=texelFetch(il,q,0);
            if(valued(cq)==0)continue;
            vec4 gq=texelFetch(gd,q,0);
            float fq=dot(texelFetch(fl,q,0).rgb,lw);
            // The Gaussian of the place, the normal's power, the distance's
            // and the luminance's weights, as one exponential (the window is
            // most of the denoiser's cost).
            float rl=abs(fp-fq)/(fp+fq+1e-4)/tr;
            float w=exp(sg.x*log(max(dot(np,gq.xyz),1e-20))
                          -float(i*i+j*j)*gs
                          -abs(gp.w-gq.w)*iz
                          -rl*rl);
            s+=w*cq.rgb;
            ws+=w;
            if(fit){
                vec4 x=gq-gp;
                x.w/=ds;
                vec4 wx=w*x;
                sx+=wx;
                xx+=outerProduct(wx,x);
                xy+=outerProduct(w*cq.rgb,x);
            }
        }
    }
    if(ws<=0){
        o=f;
        return;
    }
    vec3 mean=s/ws;
    if(fit){
        // The slopes b of the light over the features, from their weighted
        // covariances, with a ridge that keeps a feature hardly varying in
        // the window from taking up noise: b c = d. The fit's value at a
        // point whose features relative to this pixel's are x is then the
        // mean plus the slopes times x less the features' mean.
        vec4 m=sx/ws;
        mat4 c=xx/ws-outerProduct(m,m)+mat4(rg);
        mat4x3 d=xy/ws-outerProduct(mean,m);
        mat4x3 b=d*inverse(c);
        vec3 value=mean+b*(vec4(ae*(alongEdge(p,gp,dz)-gp.xyz),0)-m);
        if(!any(isnan(value))&&!any(isinf(value))){
            o=vec4(max(value,vec3(0)),0);
            return;
        }
    }
    o=vec4(mean,0);
}
