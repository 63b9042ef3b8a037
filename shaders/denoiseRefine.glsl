
// Last filter pass of the denoiser: the unfiltered illumination once more,
// over a wider Gaussian window, with the luminance compared on the wavelet
// filter's result (nearly free of noise) instead of on the noisy pixels, and
// with a first-order fit instead of a mean: within the window the light is
// taken as a linear function of the features (the mean normal, whose length
// falls where a pixel straddles an edge; the distance; the albedo's
// luminance), fitted by weighted least squares, and the fit's value at this
// pixel's own features is the result. Where a pixel is a mixture of two
// surfaces, its features and its light are the same mixture, so the fit
// follows an edge that a mean would smear, and the pixels on both sides of
// it can still average the noise away. The normal and distance weights are
// then only there to keep unrelated surfaces out of the window. The
// luminance tolerance narrows where the pixel's own noise is small, so that
// a picture without noise is left as it is.

uniform sampler2D il,fl,gd,nm,ab;   // illumination + variance unfiltered, filtered; guide; normal, albedo sums
uniform float an;                   // samples summed
uniform int r;                      // window radius in pixels
uniform vec3 sg;                    // normal power, distance tolerance, relative luminance tolerance
uniform float rg;                   // ridge of the fit, per unit of weight (0: a weighted mean, no fit)
out vec4 o;

// Solves the 6x6 system of the fit, held as blocks [a b; b' c] of the
// symmetric matrix over the terms (1, normal x, normal y) and (normal z,
// distance, albedo), for the right-hand sides [yu yv] (a column per term),
// by Cholesky; returns the first term's coefficient: the fit's value at the
// pixel's own features. ok is false where the system is singular.
vec3 fitValue(mat3 a,mat3 b,mat3 c,mat3 yu,mat3 yv,out bool ok){
    float m[36];
    for(int i=0;i<3;i++)
        for(int j=0;j<3;j++){
            m[i*6+j]=a[j][i];
            m[i*6+3+j]=b[j][i];
            m[(3+j)*6+i]=b[j][i];
            m[(3+i)*6+3+j]=c[j][i];
        }
    vec3 y[6];
    for(int i=0;i<3;i++){
        y[i]=yu[i];
        y[3+i]=yv[i];
    }
    float l[36];
    ok=true;
    for(int i=0;i<6;i++)
        for(int j=0;j<=i;j++){
            float t=m[i*6+j];
            for(int k=0;k<j;k++)t-=l[i*6+k]*l[j*6+k];
            if(i==j){
                if(!(t>1e-9*m[0]))ok=false;
                l[i*6+i]=sqrt(max(t,1e-30));
            }else
                l[i*6+j]=t/l[j*6+j];
        }
    vec3 z[6];
    for(int i=0;i<6;i++){
        vec3 t=y[i];
        for(int k=0;k<i;k++)t-=l[i*6+k]*z[k];
        z[i]=t/l[i*6+i];
    }
    for(int i=5;i>=0;i--){
        vec3 t=z[i];
        for(int k=i+1;k<6;k++)t-=l[k*6+i]*z[k];
        z[i]=t/l[i*6+i];
    }
    return z[0];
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
    vec3 np=texelFetch(nm,p,0).xyz/an;
    float lap=dot(texelFetch(ab,p,0).rgb/an,lw);
    float ds=max(dz*float(r),1e-3*gp.w+1e-6);
    // Full tolerance where the noise is a third of the value or more.
    float tr=sg.z*min(1,3*sqrt(noiseAround(il,p))/(fp+1e-6))+1e-10;
    vec4 cp=texelFetch(il,p,0);
    float ws=valued(cp);
    vec3 s=ws*cp.rgb;
    // The weighted sums of the fit over the terms u=(1,normal x,normal y),
    // v=(normal z,distance,albedo), relative to this pixel's own: u u', u v',
    // v v' and the light times each term. This pixel's own terms are
    // (1,0,0) and (0,0,0).
    bool fit=rg>0;
    mat3 uu=mat3(0),uv=mat3(0),vv=mat3(0),yu=mat3(0),yv=mat3(0);
    uu[0][0]=ws;
    yu[0]=ws*cp.rgb;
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
            if(fit){
                vec3 nq=texelFetch(nm,q,0).xyz/an-np;
                vec3 u=vec3(1,nq.xy),v=vec3(nq.z,(gq.w-gp.w)/ds,dot(texelFetch(ab,q,0).rgb/an,lw)-lap);
                vec3 wu=w*u;
                uu+=outerProduct(wu,u);
                uv+=outerProduct(v,wu);
                vv+=outerProduct(w*v,v);
                yu+=outerProduct(w*cq.rgb,u);
                yv+=outerProduct(w*cq.rgb,v);
            }
        }
    if(ws<=0){
        o=f;
        return;
    }
    if(fit){
        // A ridge on the slopes keeps a term that hardly varies in the
        // window from taking up noise.
        float ridge=rg*ws;
        uu[1][1]+=ridge;
        uu[2][2]+=ridge;
        vv[0][0]+=ridge;
        vv[1][1]+=ridge;
        vv[2][2]+=ridge;
        bool ok;
        vec3 value=fitValue(uu,transpose(uv),vv,yu,yv,ok);
        if(ok){
            o=vec4(max(value,vec3(0)),0);
            return;
        }
    }
    o=vec4(s/ws,0);
}
