// A shader of the outside corpus: its comments are left out.
uniform ivec3 u;
varying vec4 v;
void f(out ivec3 p)
{
    p = ivec3(v.xyz);
}
void main()
{
    ivec3 t = u;
    f(t--);
    gl_FragColor = vec4(t.xyzx);
}
