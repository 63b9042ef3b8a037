
// The denoiser's pass after the filter: the filtered illumination (of the
// diffuse light and of the gloss, where they were filtered apart)
// multiplied by the albedo it was divided by, giving the picture's mean
// colour. A pixel left out takes the mean albedo of its neighbours. For the
// patch passes that follow it also writes the colour as shown, with their
// h for the pixel.
//
// A pixel none of whose samples brought any light, though, stays black
// where that is no chance (see inTheDark): a slit of shadow under an
// overhang shows the same surface in the layers as the lit floor around it,
// and the filter carries that light in.

uniform sampler2D il,ig,al,gd;   // filtered illumination: diffuse, gloss; albedo sum; guide
uniform sampler2D sm,lt;         // sums of the colour and of the samples that brought light
uniform float n;                 // samples summed
uniform float dk;                // samples a black pixel and its black neighbours hold, at least
uniform float dc;                // chance below which a black pixel is kept black (0: never)
uniform sampler2D iu,gu;         // unfiltered illumination, diffuse and gloss, with its noise
uniform int sp;                  // 1: the gloss was filtered apart
uniform float pk;                // h of the patch passes per unit of the noise as shown (0: none)
out vec4 o;
out vec4 os;                     // the colour as shown; the patch passes' h

// A colour's channel as a picture shows it (gamma 2.2, clipped as 8 bits
// are).
float shown(float c){
    return pow(clamp(c,0,1),1/2.2);
}

// Whether q is in the picture and not left out (its sums were not finite).
bool counted(ivec2 q){
    return all(greaterThanEqual(q,ivec2(0)))&&all(lessThan(q,textureSize(gd,0)))&&texelFetch(gd,q,0).w>=0;
}

// Whether p is black for certain, though the filter gave it the light l
// (a luminance). None of its samples brought light, nor those of k of its
// eight neighbours, k at least one and (k+1)n at least dk. Around p (the 24
// pixels nearest), a sample that brings light brings v on average; were l
// right, a share l/v of p's samples would have brought light, and if its
// black neighbours are like it, all (k+1)n samples missing it happens by
// chance at most (8 choose k) times (1-l/v) to the power of (k+1)n. At most
// dc, the filter carried in light that the samples refute. A dim pixel's
// light does not: on a dim surface, or in a shadow beside a lit one, where
// few samples bring light, black pixels gather by chance and keep what the
// filter gave them.
bool inTheDark(ivec2 p,float l){
    if(dc<=0||l<=0||texelFetch(lt,p,0).x!=0||!counted(p))return false;
    const float ways[9]=float[9](1,8,28,56,70,56,28,8,1);
    int black=0;
    float lit=0,light=0;
    for(int j=-2;j<=2;j++)
        for(int i=-2;i<=2;i++){
            ivec2 q=p+ivec2(i,j);
            if(i==0&&j==0||!counted(q))continue;
            float c=texelFetch(lt,q,0).x;
            if(c==0){
                if(abs(i)<=1&&abs(j)<=1)black++;
                continue;
            }
            lit+=c;
            light+=dot(texelFetch(sm,q,0).rgb,lw);
        }
    float held=float(black+1)*n;
    float share=light>0?min(l*lit/light,1):0;
    return black>0&&held>=dk&&log(ways[black])+held*log(max(1-share,1e-30))<log(dc);
}

void main(){
    ivec2 p=ivec2(gl_FragCoord.xy);
    vec3 a=texelFetch(al,p,0).rgb/n;
    if(texelFetch(gd,p,0).w<0){
        ivec2 e=textureSize(al,0)-1;
        vec4 s=vec4(0);
        for(int j=-1;j<=1;j++)
            for(int i=-1;i<=1;i++){
                ivec2 q=clamp(p+ivec2(i,j),ivec2(0),e);
                if(texelFetch(gd,q,0).w>=0)s+=vec4(texelFetch(al,q,0).rgb/n,1);
            }
        a=s.w>0?s.rgb/s.w:vec3(0);
    }
    a=max(a,vec3(.15));   // as the first pass divided
    vec4 d=texelFetch(il,p,0),g=texelFetch(ig,p,0);
    vec3 l=(d.a<0?vec3(0):d.rgb)+(g.a<0?vec3(0):g.rgb);
    vec3 c=l*a;
    o=vec4(inTheDark(p,dot(c,lw))?vec3(0):c,1);
    if(pk>0){
        // The deviation of the pixel's own mean as shown: of its
        // illumination (both parts), times the albedo, through the gamma.
        float y=dot(o.rgb,lw);
        float sd=sqrt(noiseAround(iu,p)+(sp==1?noiseAround(gu,p):0))*dot(a,lw);
        os=vec4(shown(o.r),shown(o.g),shown(o.b),pk*(shown(y+sd)-shown(y)));
    }
}
