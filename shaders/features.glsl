
// The feature layers that guide a denoiser: along a camera ray, the albedo,
// normal and distance of what the ray shows. featuresMain.glsl holds the
// entry point.

// From p along the unit direction v: through perfect mirrors (the
// lettering), taking the path tracer's own segments, to the first surface
// that is not one; its albedo (an emitter's colour clamped to 0..1) and the
// first hit's distance (25 for a miss) in a, its unit normal and 1 in n.
// Both are zero where no such surface is found.
void ft(vec3 p,vec3 v,out vec4 a,out vec4 n){
    a=vec4(0,0,0,25);
    n=vec4(0,0,0,0);
    for(int i=0;i<8;i++){
        vec2 t=is(p,v,i);
        if(i==0)a.w=min(t.x,25);
        if(t.x>24)return;
        int id=int(t.y);
        vec3 hit=p+v*t.x;
        vec3 m=nn(hit);
        // Where the distance field is flat to float precision the gradient
        // is zero and normalizing it gives NaN, which would spoil the sums
        // of every later sample; such a point faces the ray instead.
        if(any(isnan(m)))m=-v;
        if(sf[id].d>0||sf[id].g>0||sf[id].e>0){
            vec3 s=co(id,hit);
            a.xyz=sf[id].e>0?clamp(s,0,1):s;
            n=vec4(m,1);
            return;
        }
        v=normalize(reflect(v,m));
        p=hit+.015*v;
    }
}
