// A shader of the outside corpus: its comments are left out.
void main()
{
  gl_FragColor = gl_TexCoord[gl_MaxTextureCoords];
}
