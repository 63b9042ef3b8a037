
// Entry of the feature layers: along the same jittered camera ray as this
// frame's path tracer sample, what ft finds, and the square of the sample
// itself. Drawn with additive blending, so every output is a sum over the
// samples like the picture.

uniform sampler2D nw;                  // the sum including this frame's sample (fr: without it)
layout(location=1) out vec4 fa;        // albedo, distance of the first hit
layout(location=2) out vec4 fn;        // unit normal, 1 where a surface was found

void main(){
    uv=gl_FragCoord.xy/u.xy;
    fs=u.z;
    vec3 s=texture(nw,uv).xyz-texture(fr,uv).xyz;
    c=s*s;
    vec3 p,v;
    cm(p,v);
    ft(p,normalize(v),fa,fn);
}
