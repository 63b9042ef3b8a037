
// Entry: one jittered thin-lens camera ray per pixel, its path's colour
// added to the pixel's earlier sum.
void main(){
    uv=gl_FragCoord.xy/u.xy;
    fs=u.z;
    vec3 ro,rd;
    cm(ro,rd);
    c=pt(ro,normalize(rd))+texture(fr,uv).xyz;
}
