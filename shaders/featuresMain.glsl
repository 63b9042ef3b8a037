
// Entry of the feature layers: along the same jittered camera ray as this
// frame's path tracer sample, what ft finds, the square of the sample
// itself, whether it brought any light, and the sample again where its path
// left the first surface that is not a mirror by the glossy reflection
// rather than diffusely (the path tracer's own choice, made again from the
// same random number). Drawn with additive blending, so every output is a
// sum over the samples like the picture.

uniform sampler2D nw;                  // the sum including this frame's sample (fr: without it)
layout(location=1) out vec4 fa;        // albedo, distance of the first hit
layout(location=2) out vec4 fn;        // unit normal, 1 where a surface was found
layout(location=3) out vec4 fg;        // the sample where it took the gloss, 1 there
layout(location=4) out vec4 fx;        // chance of the gloss there, smoke on the first segment,
                                       // luminance squared where the gloss was taken, and always
layout(location=5) out vec4 fl;        // 1 where the sample brought any light

void main(){
    uv=gl_FragCoord.xy/u.xy;
    fs=u.z;
    vec3 s=texture(nw,uv).xyz-texture(fr,uv).xyz;
    c=s*s;
    fl=vec4(s==vec3(0)?0:1,0,0,0);
    vec3 p,v;
    cm(p,v);
    ivec2 g;
    float k;
    ft(p,normalize(v),fa,fn,g,k);
    fg=vec4(0);
    float l=dot(s,vec3(.2126,.7152,.0722));
    fx=vec4(0,k,0,l*l);
    if(g.y>=0&&sf[g.y].e==0){
        int i=g.x;
        fx.x=1-sf[g.y].d;
        if(!(r1(vec3(1,1,1),uv.x+uv.y+fs+i)<sf[g.y].d)){
            fg=vec4(s,1);
            fx.z=l*l;
        }
    }
}
