// The demo's frames drawn by hand with raw GLX and GL, the yardstick of bench/demo/run-demo-bench:
// the background into a square 4-sample RGBA16F target with its sprites and text, resolved; the
// fold into the window-sized RGBA8 + D32F target; film grain; vignette; swap.  The fragment shaders
// are the demo's own, over the same textures and the same first 64 beats.
//
//   demo_reference [--windowed=WxH] [--fps N] [--beats N] DATA_DIR
//
// Beats are counted at 120 a minute in fixed steps of 1/N seconds, as the demo does with --fps.
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <png.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Opens an X window with a GL 3.3 core context, builds all programs, buffers, textures and targets
// once, then draws a fixed number of frames as fast as the driver takes them. Each frame passes
// through a chain of targets: multisampled content, its resolved texture, the fold, the grain, and
// last the window. The helpers work on the current context and leave their objects bound, so none
// may be called before run() has made the context current. Errors travel as exceptions up to
// main().
const float pi = 3.14159265f;

// Anything thrown here ends the program through the handler in main(), which prints the text and
// returns 1.
[[noreturn]] void fail(const std::string& what)
{
	throw std::runtime_error(what);
}

// ---- shaders ----
// The vertex stages are written out here; each fragment stage is the demo's own, read from the part
// of its file after "#pragma QOR stage(fragment)" (plain GLSL there) behind the declarations that the
// file's interface part would make.

const char* const background_vs = R"(#version 330 core
layout(location=0) in vec3 vertex;
out vec2 pos;
void main() { gl_Position = vec4(vertex, 1.0); pos = vertex.xy; }
)";

// The quad runs from -0.5 to 0.5, so adding 0.5 gives coordinates from 0 to 1. They are taken
// before size is applied, so the whole image shows whatever its proportions.
const char* const sprite_vs = R"(#version 330 core
layout(location=0) in vec2 vertex;
uniform mat4 matrix;
uniform vec2 size;
out vec2 sprite_coord;
void main()
{
	gl_Position = matrix*vec4(vertex*size, 0.0, 1.0);
	sprite_coord = vertex+0.5;
}
)";

// Locations 0 and 1 follow the order in which make_text() interleaves position and texture
// coordinate.
const char* const text_vs = R"(#version 330 core
layout(location=0) in vec2 vertex;
layout(location=1) in vec2 texcoord_in;
uniform mat4 matrix;
out vec2 texcoord;
void main() { gl_Position = matrix*vec4(vertex, 0.0, 1.0); texcoord = texcoord_in; }
)";

// plane_pos is passed on before the matrix, so the fragment stage works in undistorted plane
// units, the same ones the wedge edges are given in.
const char* const fold_vs = R"(#version 330 core
layout(location=0) in vec2 vertex;
uniform mat4 matrix;
out vec2 plane_pos;
void main() { gl_Position = matrix*vec4(vertex, 0.0, 1.0); plane_pos = vertex; }
)";

// Maps the corners -1 and 1 to texture coordinates 0 and 1, so a pass reads its source over the
// full target.
const char* const flat_vs = R"(#version 330 core
layout(location=0) in vec2 vertex;
out vec2 texcoord;
void main() { gl_Position = vec4(vertex, 0.0, 1.0); texcoord = vertex*0.5+0.5; }
)";

std::string fragment_part(const std::string& path)
{
	std::ifstream in(path);
	if(!in)
		fail(path+": cannot open");
	std::stringstream text;
	text<<in.rdbuf();
	const std::string s = text.str();
	const std::string pragma = "#pragma QOR stage(fragment)";
	std::size_t at = s.find(pragma);
	if(at==std::string::npos)
		fail(path+": no fragment stage");
	// Everything after the first match up to the end of the file is kept, so the fragment stage
	// has to be the last part of it.
	return s.substr(at+pragma.size());
}

// The declarations, then the fragment parts of the files in order.
std::string fragment_shader(const std::string& declarations, const std::vector<std::string>& files)
{
	// GLSL wants the version line before anything else, and names declared before use, so the
	// order of declarations and files matters.
	std::string source = "#version 330 core\n"+declarations;
	for(const std::string& f: files)
		source += fragment_part(f);
	return source;
}

GLuint compile(GLenum stage, const char* source)
{
	GLuint shader = glCreateShader(stage);
	glShaderSource(shader, 1, &source, nullptr);
	glCompileShader(shader);
	GLint ok = 0;
	glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
	if(!ok)
	{
		char log[4096];
		// The log is cut to the buffer and always terminated, so it can be appended as a string.
		glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
		fail(std::string("shader: ")+log);
	}
	return shader;
}

GLuint link(const char* vs, const std::string& fs)
{
	GLuint program = glCreateProgram();
	GLuint v = compile(GL_VERTEX_SHADER, vs);
	GLuint f = compile(GL_FRAGMENT_SHADER, fs.c_str());
	glAttachShader(program, v);
	glAttachShader(program, f);
	glLinkProgram(program);
	// Deleting an attached shader only marks it; it stays alive as long as the program holds it.
	glDeleteShader(v);
	glDeleteShader(f);
	GLint ok = 0;
	glGetProgramiv(program, GL_LINK_STATUS, &ok);
	if(!ok)
		fail("program link");
	return program;
}

// Gives -1 for a name the linked program does not use, and GL ignores a uniform set at -1, so a
// misspelt name passes without an error. The glUniform calls act on the program in use, so
// glUseProgram has to come first.
GLint where(GLuint program, const char* name)
{
	return glGetUniformLocation(program, name);
}

// ---- data ----

struct Image
{
	unsigned width = 0;
	unsigned height = 0;
	// Rows without padding, one byte a pixel for gray and four for RGBA.
	std::vector<std::uint8_t> pixels;
};

Image read_png(const std::string& path, bool gray)
{
	png_image png;
	std::memset(&png, 0, sizeof(png));
	png.version = PNG_IMAGE_VERSION;
	if(!png_image_begin_read_from_file(&png, path.c_str()))
		fail(path+": "+png.message);
	// Set between the two read calls: the header is known by then, and the format chosen here
	// decides both the conversion and PNG_IMAGE_SIZE. A 4x2 image takes 8 bytes as gray and 32 as
	// RGBA.
	png.format = gray ? PNG_FORMAT_GRAY : PNG_FORMAT_RGBA;
	Image image;
	image.width = png.width;
	image.height = png.height;
	image.pixels.resize(PNG_IMAGE_SIZE(png));
	if(!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr))
		fail(path+": "+png.message);
	return image;
}

// The gray flag must be the one the image was read with, or GL would read the pixels with the
// wrong number of channels.
GLuint make_texture(const Image& image, bool gray)
{
	GLuint tex;
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	// Rows are packed. With the default alignment of 4, a gray row 5 pixels wide would be read as
	// 8 bytes and the image would shear.
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	// Rows run top down in the file and bottom up in GL, as a loader that flips nothing gives them.
	glTexImage2D(GL_TEXTURE_2D, 0, gray ? GL_R8 : GL_RGBA8, image.width, image.height, 0, gray ? GL_RED : GL_RGBA,
		GL_UNSIGNED_BYTE, image.pixels.data());
	// GL's default minifying filter expects mipmaps; with only level 0 present the texture would
	// be incomplete.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	return tex;
}

struct Glyph
{
	// The first pair belongs to the corner at offset, the second to the corner at offset plus
	// size, as make_text() uses them.
	float tc[4] = { };
	float size[2] = { };
	float offset[2] = { };
	float advance = 0;
};

// The glyph blocks of the font file: "glyph CODE { texcoords ...; size ...; offset ...; advance ...; };".
std::map<int, Glyph> read_font(const std::string& path)
{
	std::ifstream in(path);
	if(!in)
		fail(path+": cannot open");
	std::map<int, Glyph> glyphs;
	std::string word;
	Glyph* current = nullptr;
	// Reads word by word. Numbers stop at the semicolon, which then comes back as a word matching
	// nothing and is skipped, as are braces and anything before the first glyph. A value that is
	// not a number puts the stream in a failed state and ends the loop.
	while(in>>word)
	{
		if(word=="glyph")
		{
			int code;
			in>>code;
			// Creates a zeroed glyph or finds the existing one, so a repeated code overwrites only
			// the fields it names. Pointers into a std::map stay valid while more glyphs are
			// added.
			current = &glyphs[code];
		}
		else if(!current)
			continue;
		else if(word=="texcoords")
			in>>current->tc[0]>>current->tc[1]>>current->tc[2]>>current->tc[3];
		else if(word=="size")
			in>>current->size[0]>>current->size[1];
		else if(word=="offset")
			in>>current->offset[0]>>current->offset[1];
		else if(word=="advance")
			in>>current->advance;
	}
	return glyphs;
}

struct Mat4
{
	// Starts as the identity, column by column, so callers set only what differs.
	float m[16] = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 };
};

// Translation, rotation about z and uniform scale, column major.
Mat4 place(float x, float y, float angle, float scale)
{
	// Points are scaled and turned first, then moved. With x = 1, y = 2, a quarter turn and scale
	// 2, the point (1, 0) goes to (0, 2) and ends at (1, 4).
	Mat4 r;
	float c = std::cos(angle)*scale;
	float s = std::sin(angle)*scale;
	r.m[0] = c;
	r.m[1] = s;
	r.m[4] = -s;
	r.m[5] = c;
	r.m[10] = scale;
	r.m[12] = x;
	r.m[13] = y;
	return r;
}

// Interleaved attributes of the same number of components each.
GLuint make_buffer_vao(const std::vector<float>& data, int components, int attributes)
{
	GLuint vao, vbo;
	glGenVertexArrays(1, &vao);
	glBindVertexArray(vao);
	glGenBuffers(1, &vbo);
	glBindBuffer(GL_ARRAY_BUFFER, vbo);
	glBufferData(GL_ARRAY_BUFFER, data.size()*sizeof(float), data.data(), GL_STATIC_DRAW);
	// In bytes per vertex: two attributes of two floats give 16, with the second attribute
	// starting at byte 8.
	GLsizei stride = components*attributes*sizeof(float);
	for(int i=0; i<attributes; ++i)
	{
		glEnableVertexAttribArray(i);
		// Records the buffer bound to GL_ARRAY_BUFFER at this moment in the vertex array, so the
		// buffer must be bound before. Drawing later needs only the vertex array.
		glVertexAttribPointer(i, components, GL_FLOAT, GL_FALSE, stride,
			reinterpret_cast<const void*>(std::uintptr_t(i*components*sizeof(float))));
	}
	return vao;
}

// The text as triangles of (position, texcoord) pairs, in font units from the origin.
GLuint make_text(const std::map<int, Glyph>& glyphs, const std::string& text, GLsizei& count)
{
	std::vector<float> v;
	float x = 0;
	for(char ch: text)
	{
		// The cast keeps bytes above 127 from turning into negative codes. A character without a
		// glyph is skipped and does not move the pen.
		auto i = glyphs.find(static_cast<unsigned char>(ch));
		if(i==glyphs.end())
			continue;
		const Glyph& g = i->second;
		float x0 = x+g.offset[0], y0 = g.offset[1];
		float x1 = x0+g.size[0], y1 = y0+g.size[1];
		// Two separate triangles per glyph, so that one draw call can hold unconnected quads.
		const float corners[6][4] = {
			{ x0, y0, g.tc[0], g.tc[1] }, { x1, y0, g.tc[2], g.tc[1] }, { x0, y1, g.tc[0], g.tc[3] },
			{ x0, y1, g.tc[0], g.tc[3] }, { x1, y0, g.tc[2], g.tc[1] }, { x1, y1, g.tc[2], g.tc[3] } };
		for(const auto& c: corners)
			v.insert(v.end(), { c[0], c[1], c[2], c[3] });
		x += g.advance;
	}
	// Four floats make a vertex. The 15 characters of the title give 90 vertices if each has a
	// glyph.
	count = static_cast<GLsizei>(v.size()/4);
	return make_buffer_vao(v, 2, 2);
}

// A colour texture of the given format with linear filtering, clamped.
GLuint make_target_texture(GLenum format, unsigned w, unsigned h)
{
	GLuint tex;
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexStorage2D(GL_TEXTURE_2D, 1, format, w, h);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	return tex;
}

// Zero stands for no attachment. A nonzero color_tex wins over color_rb, and depth is optional.
// The new framebuffer stays bound.
GLuint make_framebuffer(GLuint color_tex, GLuint color_rb, GLuint depth_rb)
{
	GLuint fbo;
	glGenFramebuffers(1, &fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	if(color_tex)
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_tex, 0);
	else
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_rb);
	if(depth_rb)
		glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_rb);
	if(glCheckFramebufferStatus(GL_FRAMEBUFFER)!=GL_FRAMEBUFFER_COMPLETE)
		fail("incomplete framebuffer");
	return fbo;
}

GLuint make_renderbuffer(GLenum format, unsigned samples, unsigned w, unsigned h)
{
	GLuint rb;
	glGenRenderbuffers(1, &rb);
	glBindRenderbuffer(GL_RENDERBUFFER, rb);
	// Zero samples gives plain storage, which the fold's depth needs to match its single-sampled
	// colour texture; attachments with different sample counts would be incomplete.
	glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
	return rb;
}

// Grain layers of random bytes; their content does not change the cost of a frame.
GLuint make_grain(unsigned size, unsigned layers)
{
	// Widened before multiplying, so the product is formed in size_t; 256 by 256 by 16 takes
	// 1048576 bytes.
	std::vector<std::uint8_t> noise(std::size_t(size)*size*layers);
	// The shifts and exclusive ors below would keep a zero state at zero forever, so the seed must
	// not be zero. Being fixed, it gives the same noise on every run.
	std::uint32_t x = 2463534242u;
	for(std::uint8_t& b: noise)
	{
		x ^= x<<13;
		x ^= x>>17;
		x ^= x<<5;
		b = x>>24;
	}
	GLuint tex;
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D_ARRAY, tex);
	glTexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_R8, size, size, layers);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, size, size, layers, GL_RED, GL_UNSIGNED_BYTE, noise.data());
	// Filters are set because there are no mipmaps; wrapping stays at GL's default, which repeats
	// the layer.
	glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	return tex;
}

struct Options
{
	unsigned width = 1920;
	unsigned height = 1080;
	float fps = 60;
	float beats = 64;
	std::string data;
};

Options parse(int argc, char** argv)
{
	Options opts;
	for(int i=1; i<argc; ++i)
	{
		std::string a = argv[i];
		// The prefix has 11 characters. A shorter argument simply compares unequal, and the size
		// is read from what follows the prefix, as in 1280x720.
		if(a.compare(0, 11, "--windowed=")==0)
		{
			if(std::sscanf(a.c_str()+11, "%ux%u", &opts.width, &opts.height)!=2)
				fail("bad size: "+a);
		}
		else if(a=="--fps" && i+1<argc)
			opts.fps = std::stof(argv[++i]);
		else if(a=="--beats" && i+1<argc)
			opts.beats = std::stof(argv[++i]);
		else if(a=="--help")
		{
			std::printf("usage: %s [--windowed=WxH] [--fps N] [--beats N] DATA_DIR\n", argv[0]);
			std::exit(1);
		}
		else
			opts.data = a;
	}
	// Written as a negation so that NaN is refused too; fps is a divisor in the frame loop.
	if(opts.data.empty() || !(opts.fps>0))
		fail("usage: demo_reference [--windowed=WxH] [--fps N] [--beats N] DATA_DIR");
	return opts;
}

struct Sprite
{
	GLuint texture;
	float size[2];
};

Sprite load_sprite(const std::string& path)
{
	Image image = read_png(path, false);
	float w = static_cast<float>(image.width), h = static_cast<float>(image.height);
	// The longer side becomes 1 and the other keeps the proportion: 200x100 gives 1 and 0.5,
	// 100x200 gives 0.5 and 1.
	Sprite s { make_texture(image, false), { h<w ? 1.0f : w/h, h<w ? h/w : 1.0f } };
	return s;
}

int run(const Options& opts)
{
	Display* display = XOpenDisplay(nullptr);
	if(!display)
		fail("no X display");
	const int fb_attribs[] = { GLX_X_RENDERABLE, True, GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
		GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DOUBLEBUFFER, True, None };
	int count = 0;
	GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), fb_attribs, &count);
	if(!configs || !count)
		fail("no framebuffer config");
	GLXFBConfig config = configs[0];
	// Frees only the list; the config copied out of it remains usable.
	XFree(configs);
	XVisualInfo* visual = glXGetVisualFromFBConfig(display, config);
	Window root = RootWindow(display, visual->screen);
	XSetWindowAttributes attr;
	// The chosen visual may differ from the root window's, and a window needs a colormap made for
	// its own visual.
	attr.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
	attr.event_mask = StructureNotifyMask;
	Window window = XCreateWindow(display, root, 0, 0, opts.width, opts.height, 0, visual->depth, InputOutput,
		visual->visual, CWColormap|CWEventMask, &attr);
	XMapWindow(display, window);
	XFree(visual);

	auto create_context = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
		glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
	const int ctx_attribs[] = { GLX_CONTEXT_MAJOR_VERSION_ARB, 3, GLX_CONTEXT_MINOR_VERSION_ARB, 3,
		GLX_CONTEXT_PROFILE_MASK_ARB, GLX_CONTEXT_CORE_PROFILE_BIT_ARB, None };
	GLXContext context = create_context(display, config, nullptr, True, ctx_attribs);
	if(!context)
		fail("no GL context");
	// Every GL call below, the helpers' included, depends on this.
	glXMakeCurrent(display, window, context);
	if(auto swap_interval = reinterpret_cast<PFNGLXSWAPINTERVALMESAPROC>(
		glXGetProcAddress(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA"))))
		swap_interval(0);

	const std::string dir = opts.data+"/";
	const unsigned w = opts.width, h = opts.height;
	// The shorter window side, 1080 for 1920x1080.
	const unsigned square = std::min(w, h);

	const std::string builtin = QOR_DEMOSCENE_BUILTIN "/";
	GLuint background = link(background_vs, fragment_shader("uniform float time;\nin vec2 pos;\n",
		{ dir+"background_plasma.glsl" }));
	GLuint sprite = link(sprite_vs, fragment_shader("uniform sampler2D sprite;\nin vec2 sprite_coord;\n",
		{ dir+"sprite.glsl" }));
	GLuint text = link(text_vs, fragment_shader("uniform sampler2D font_tex;\nin vec2 texcoord;\n",
		{ dir+"_text.glsl", dir+"text_outline.glsl" }));
	GLuint fold = link(fold_vs, fragment_shader("uniform sampler2D content;\nuniform float edge_width;\n"
		"uniform vec2 edge1;\nuniform vec2 edge2;\nuniform vec2 inside;\nin vec2 plane_pos;\n",
		{ dir+"kaleidoscope.glsl" }));
	GLuint grain = link(flat_vs, fragment_shader("uniform float coarseness;\nuniform float strength;\n"
		"uniform int grain_layer;\nuniform sampler2D source;\nuniform sampler2DArray grain;\nin vec2 texcoord;\n",
		{ builtin+"filmgrain.glsl" }));
	GLuint vignette = link(flat_vs, fragment_shader("uniform vec2 coord_scale;\nuniform vec4 optical;\n"
		"uniform vec2 optical_range;\nuniform float natural;\nuniform sampler2D source;\nin vec2 texcoord;\n",
		{ builtin+"vignette.glsl" }));

	// Corners zigzag, lower left, lower right, upper left, upper right, so four vertices form a
	// strip of two triangles.
	GLuint quad3 = make_buffer_vao({ -1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0 }, 3, 1);
	GLuint quad_sprite = make_buffer_vao({ -0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f }, 2, 1);
	// Large enough to cover the window after x is divided by the aspect: at 16:9 the 8 becomes
	// 4.5, still far beyond the edge at 1.
	GLuint quad_fold = make_buffer_vao({ -8, -8, 8, -8, -8, 8, 8, 8 }, 2, 1);
	GLuint quad_flat = make_buffer_vao({ -1, -1, 1, -1, -1, 1, 1, 1 }, 2, 1);
	GLsizei title_count = 0;
	GLuint title = make_text(read_font(dir+"minya-nouvelle-36-sdf.font"), "Lorvane Party 6", title_count);
	GLuint font = make_texture(read_png(dir+"minya-nouvelle-36-sdf.png", true), true);
	Sprite glow = load_sprite(dir+"glow.png");
	Sprite rings = load_sprite(dir+"rings.png");
	GLuint noise = make_grain(256, 16);

	// Content: multisampled, resolved into a texture.  Fold: colour and depth.  Grain: colour.
	GLuint content_rb = make_renderbuffer(GL_RGBA16F, 4, square, square);
	GLuint content_fbo = make_framebuffer(0, content_rb, 0);
	GLuint content_tex = make_target_texture(GL_RGBA16F, square, square);
	GLuint resolve_fbo = make_framebuffer(content_tex, 0, 0);
	GLuint fold_tex = make_target_texture(GL_RGBA8, w, h);
	GLuint fold_fbo = make_framebuffer(fold_tex, 0, make_renderbuffer(GL_DEPTH_COMPONENT32F, 0, w, h));
	GLuint grain_tex = make_target_texture(GL_RGBA8, w, h);
	GLuint grain_fbo = make_framebuffer(grain_tex, 0, 0);

	// Uniforms that never change.
	float aspect = float(w)/float(h);
	Mat4 fold_matrix;
	// Makes a plane unit equally long on both axes, so angles in the fold are not stretched. The
	// height spans -1 to 1, and at 16:9 the visible width about -1.78 to 1.78.
	fold_matrix.m[0] = 1/aspect;
	glUseProgram(fold);
	glUniformMatrix4fv(where(fold, "matrix"), 1, GL_FALSE, fold_matrix.m);
	glUniform1f(where(fold, "edge_width"), 0.0035f);
	glUseProgram(grain);
	glUniform1f(where(grain, "coarseness"), 2.0f*0.5f);
	glUniform1f(where(grain, "strength"), 0.15f);
	// Moves this sampler to unit 1. The other samplers keep their initial value 0 and read unit 0.
	glUniform1i(where(grain, "grain"), 1);
	glUseProgram(vignette);
	// The longer side keeps scale 1 and the shorter shrinks: 1920x1080 gives 1 and 0.5625.
	glUniform2f(where(vignette, "coord_scale"), std::min(aspect, 1.0f), std::min(1/aspect, 1.0f));
	const float center = 1.0f, spread = 0.5f;
	glUniform4f(where(vignette, "optical"), center, spread, spread*spread, pi*spread*spread);
	// The squares of center minus spread and center plus spread, here 0.25 and 2.25.
	glUniform2f(where(vignette, "optical_range"), center*center-2*center*spread+spread*spread,
		center*center+2*center*spread+spread*spread);
	glUniform1f(where(vignette, "natural"), 1.0f/std::sqrt(0.5f)-1.0f);

	// Two beats a second, so 64 beats at 60 fps make 1920 steps. The loop includes both ends and
	// draws 1921 frames.
	const unsigned frames = static_cast<unsigned>(std::ceil(opts.beats*opts.fps/2.0f));
	unsigned grain_layer = 0;
	for(unsigned frame=0; frame<=frames; ++frame)
	{
		float beat = 2.0f*frame/opts.fps;
		// Swings 12 degrees either way over 8 beats, reaching the full 12 at beat 2.
		float swing = 12.0f*pi/180*std::sin(2*pi*beat/8);

		glBindFramebuffer(GL_FRAMEBUFFER, content_fbo);
		glViewport(0, 0, square, square);
		// The content target has no depth, and the background covers it whole, so neither test nor
		// blending is needed until the text and sprites.
		glDisable(GL_DEPTH_TEST);
		glDisable(GL_BLEND);
		glClearColor(0, 0, 0, 0);
		glClear(GL_COLOR_BUFFER_BIT);
		glUseProgram(background);
		glUniform1f(where(background, "time"), beat);
		glBindVertexArray(quad3);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

		glEnable(GL_BLEND);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		// At 60 fps this is frames 240 to 899.
		if(beat>=8 && beat<30)
		{
			glUseProgram(text);
			Mat4 m = place(0.05f, -0.55f, swing, 0.14f);
			glUniformMatrix4fv(where(text, "matrix"), 1, GL_FALSE, m.m);
			glActiveTexture(GL_TEXTURE0);
			glBindTexture(GL_TEXTURE_2D, font);
			glBindVertexArray(title);
			glDrawArrays(GL_TRIANGLES, 0, title_count);
		}
		// Sets program, texture and vertex array each time, because the text or another sprite may
		// have left its own bound.
		auto draw_sprite = [&](const Sprite& s, float x, float y, float scale) {
			glUseProgram(sprite);
			Mat4 m = place(x, y, 0, scale);
			glUniformMatrix4fv(where(sprite, "matrix"), 1, GL_FALSE, m.m);
			glUniform2fv(where(sprite, "size"), 1, s.size);
			glActiveTexture(GL_TEXTURE0);
			glBindTexture(GL_TEXTURE_2D, s.texture);
			glBindVertexArray(quad_sprite);
			glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
		};
		if(beat>=32 && beat<64)
		{
			draw_sprite(glow, 0, -0.5f, 0.8f);
			// Position within an 8-beat cycle. Beat 35 gives 3, so the rings show; they appear at
			// beats 34 to 38, 42 to 46 and so on.
			float in_bar = std::fmod(beat-32, 8.0f);
			if(in_bar>=2 && in_bar<6)
				draw_sprite(rings, 0.15f, -0.6f, 0.5f);
		}
		// The passes that follow must replace their target's pixels, not mix with them.
		glDisable(GL_BLEND);

		glBindFramebuffer(GL_READ_FRAMEBUFFER, content_fbo);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolve_fbo);
		// Averages the four samples of each pixel into content_tex, which the fold can read
		// through an ordinary sampler2D. A multisample resolve needs source and destination of
		// equal size.
		glBlitFramebuffer(0, 0, square, square, 0, 0, square, square, GL_COLOR_BUFFER_BIT, GL_NEAREST);

		// The wedge as the first 64 beats set it: 60 degrees closing to 45, then 30 and 40 by turns.
		float wedge = beat<16 ? 60-15*beat/16 : beat<32 ? 45 : std::fmod(beat-32, 8.0f)<4 ? 30 : 40;
		// The wedge starts pointing straight down and turns 4 degrees a beat. At beat 0 it is 60
		// degrees wide, so the edges lie at 300 and 240 degrees and the inside point is (0, -0.5).
		float turn = 3*pi/2+4*pi/180*beat;
		float half = 0.5f*wedge*pi/180;
		glBindFramebuffer(GL_FRAMEBUFFER, fold_fbo);
		// Also holds for the grain and vignette passes, whose targets have the window's size.
		glViewport(0, 0, w, h);
		glClearColor(0, 0, 0, 1);
		glClearDepth(1);
		glClear(GL_COLOR_BUFFER_BIT|GL_DEPTH_BUFFER_BIT);
		glEnable(GL_DEPTH_TEST);
		glUseProgram(fold);
		glUniform2f(where(fold, "edge1"), std::cos(turn+half), std::sin(turn+half));
		glUniform2f(where(fold, "edge2"), std::cos(turn-half), std::sin(turn-half));
		glUniform2f(where(fold, "inside"), 0.5f*std::cos(turn), 0.5f*std::sin(turn));
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, content_tex);
		glBindVertexArray(quad_fold);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
		glDisable(GL_DEPTH_TEST);

		// Steps through all 16 layers made by make_grain(), so neighbouring frames get different
		// noise; the first frame uses layer 1.
		grain_layer = (grain_layer+1)%16;
		glBindFramebuffer(GL_FRAMEBUFFER, grain_fbo);
		glUseProgram(grain);
		glUniform1i(where(grain, "grain_layer"), grain_layer);
		glActiveTexture(GL_TEXTURE1);
		glBindTexture(GL_TEXTURE_2D_ARRAY, noise);
		// Unit 0 must be the active one again, since this bind and the vignette's both go to it.
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, fold_tex);
		glBindVertexArray(quad_flat);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);

		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glUseProgram(vignette);
		glBindTexture(GL_TEXTURE_2D, grain_tex);
		// Source and window have the same size, so each pixel reads exactly one texel and needs no
		// filtering. The quad drawn is the one still bound from the grain pass.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
		glXSwapBuffers(display, window);
	}
	glFinish();
	// GL keeps an error flag until it is read, so one look at the end covers setup and all frames.
	if(glGetError()!=GL_NO_ERROR)
		fail("GL error");

	// Released first, because a context that is still current would not be destroyed at once.
	glXMakeCurrent(display, None, nullptr);
	glXDestroyContext(display, context);
	XDestroyWindow(display, window);
	XCloseDisplay(display);
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	try
	{
		return run(parse(argc, argv));
	}
	catch(const std::exception& e)
	{
		std::fprintf(stderr, "demo_reference: %s\n", e.what());
		return 1;
	}
}
