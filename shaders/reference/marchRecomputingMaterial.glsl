// Over-relaxed sphere tracing of the segment p + q*t; segment iii 0 (the
// camera ray) gets 64 passes, later ones 32. Returns (t, material id).
vec2 is(vec3 p,vec3 q,int iii){
    float t=0,d=0,c=0,o=1.2,k=.1/u.y;
    int n=iii==0?64:32;
    while(n>0){
        float f=h(p+q*t).x;
        float r=abs(f);
        bool over=o>1&&r+c<d;
        if(over){
            d=d-o*d;   // back off by a fifth of the step just taken
            o=1;
        }else d=o*f;
        c=r;
        float e=r/t;   // t = 0 on the first pass: infinite or NaN, never below k
        if(!over&&e<k||t>24)break;
        t=t+d;
        n--;
    }
    return vec2(t,h(p+q*t).y);
}
