
// Entry of the feature layers: along the same jittered camera ray as this
// frame's path tracer sample, the albedo, normal and distance that guide a
// denoiser, and the square of the sample itself. Drawn with additive
// blending, so every output is a sum over the samples like the picture.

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
    v=normalize(v);
    fa=vec4(0,0,0,25);
    fn=vec4(0,0,0,0);
    // Through perfect mirrors (the lettering) to the first surface they
    // show, taking the path tracer's own segments.
    for(int i=0;i<8;i++){
        vec2 t=is(p,v,i);
        if(i==0)fa.w=min(t.x,25);
        if(t.x>24)return;
        int id=int(t.y);
        vec3 hit=p+v*t.x;
        vec3 n=nn(hit);
        if(sf[id].d>0||sf[id].g>0||sf[id].e>0){
            vec3 a=co(id,hit);
            fa.xyz=sf[id].e>0?clamp(a,0,1):a;
            fn=vec4(n,1);
            return;
        }
        v=normalize(reflect(v,n));
        p=hit+.015*v;
    }
}
