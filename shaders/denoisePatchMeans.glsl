
// Last of the denoiser's passes, in the spirit of non-local means: each
// pixel's colour averaged with its eight neighbours, each weighted by how
// alike the patches around the two look as shown, exp(-distance/h^2). The
// filter before it leaves a grain at the scale of a pixel where its windows
// differ from pixel to pixel; two patches that look alike, though, show the
// same thing. h is the pixel's own (the shown colour's .a): in proportion to
// its samples' noise as shown, so that a picture without noise is left as
// it is. On an edge that noise is mostly where the samples fell, h is wide,
// and patches across the edge can look alike enough: there the guide's mean
// normal, whose length and direction follow the pixel's share of either
// side, keeps the pixels of another share out. A pixel the last pass kept
// black stays black. A way out of the picture reads the edge's pixel.
// (Neighbours two pixels away as well gained another 0.02 dB on the still
// life at 8 and 16 samples, for more than twice the cost.)

uniform sampler2D pc,sh;   // colour; the colour as shown, h in .a
uniform sampler2D pd;      // patch distances, one way in each channel
uniform sampler2D gd;      // guide: mean normal, distance
out vec4 o;

// How strictly the mean normals must agree: a difference of .3 (on a
// silhouette's edge, shares .2 apart) weighs exp(-.9). Without it a
// made-up slanted edge's pixels took in their neighbours' shares; with it
// the still life's figures are the same.
const float normalStrictness=10;

void main(){
    ivec2 p=ivec2(gl_FragCoord.xy);
    ivec2 e=textureSize(pc,0)-1;
    vec4 c=texelFetch(pc,p,0);
    float h=texelFetch(sh,p,0).a;
    if(c.rgb==vec3(0)||!(h>0)){
        o=c;
        return;
    }
    float ih=1/(h*h);
    vec3 np=texelFetch(gd,p,0).xyz;
    vec4 dp=texelFetch(pd,p,0);
    // From p to p + way, the distance held at p; from p - way to p, held
    // at p - way.
    vec4 dm=vec4(texelFetch(pd,clamp(p-patchWays[0],ivec2(0),e),0).x,
                 texelFetch(pd,clamp(p-patchWays[1],ivec2(0),e),0).y,
                 texelFetch(pd,clamp(p-patchWays[2],ivec2(0),e),0).z,
                 texelFetch(pd,clamp(p-patchWays[3],ivec2(0),e),0).w);
    vec3 s=c.rgb;
    float ws=1;
    for(int k=0;k<8;k++){
        ivec2 q=clamp(k<4?p+patchWays[k]:p-patchWays[k-4],ivec2(0),e);
        float d=k<4?dp[k]:dm[k-4];
        vec3 dn=texelFetch(gd,q,0).xyz-np;
        float wt=exp(-d*ih-normalStrictness*dot(dn,dn));
        s+=wt*texelFetch(pc,q,0).rgb;
        ws+=wt;
    }
    o=vec4(s/ws,1);
}
