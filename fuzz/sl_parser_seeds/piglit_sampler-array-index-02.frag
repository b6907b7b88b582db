// A shader of the outside corpus: its comments are left out.
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 tc[gl_MaxTextureImageUnits];
uniform sampler2D s[gl_MaxTextureImageUnits];
void main() {
	vec4 c = vec4(0.0);
	for (int i = 0; i < gl_MaxTextureImageUnits; i++)
		c += texture2D(s[i], tc[i]);
	gl_FragColor = c;
}
