
// The feature layers that guide a denoiser: along a camera ray, the albedo,
// normal and distance of what the ray shows. featuresMain.glsl holds the
// entry point.

// The smoke's share and tint on the segment from p along v, as the path
// tracer mixes them into the colour of the surface the segment ends on.
vec4 fk(vec3 p,vec3 v){
    float sv=sm(p,v);
    return vec4(.5*vec3(.5,.5,.55)*sv,min(1,sv));
}

// From p along the unit direction v: through perfect mirrors (the
// lettering), taking the path tracer's own segments, to the first surface
// that is not one. In a: the colour the path tracer multiplies that
// surface's light by (its albedo, an emitter's colour clamped to 0..1, times
// the mirrors' colour, with the smoke met on each segment mixed in as the
// path tracer mixes it) and the first hit's distance (25 for a miss); in n:
// its unit normal and 1; in g: the segment that reached it and its material
// id. a and n are zero and g is (-1,-1) where no such surface is found; the
// smoke met on the first segment, 0 up to 1, in k.
void ft(vec3 p,vec3 v,out vec4 a,out vec4 n,out ivec2 g,out float k){
    a=vec4(0,0,0,25);
    n=vec4(0,0,0,0);
    g=ivec2(-1);
    k=0;
    vec3 tn=vec3(1);   // the mirrors' colours met so far, smoke mixed in
    for(int i=0;i<8;i++){
        vec2 t=is(p,v,i);
        if(i==0)a.w=min(t.x,25);
        if(t.x>24)return;
        int id=int(t.y);
        vec3 hit=p+v*t.x;
        vec3 m=nn(hit);
        vec4 sk=fk(p,v);
        if(i==0)k=sk.w;
        // Where the distance field is flat to float precision the gradient
        // is zero and normalizing it gives NaN, which would spoil the sums
        // of every later sample; such a point faces the ray instead.
        if(any(isnan(m)))m=-v;
        if(sf[id].d>0||sf[id].g>0||sf[id].e>0){
            vec3 s=co(id,hit);
            if(sf[id].e>0)s=clamp(s,0,1);
            a.xyz=tn*mix(s,sk.xyz,sk.w);
            n=vec4(m,1);
            g=ivec2(i,id);
            return;
        }
        tn*=mix(sf[id].c,sk.xyz,sk.w);
        v=normalize(reflect(v,m));
        p=hit+.015*v;
    }
}
