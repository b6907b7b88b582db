/*
 * Opens an offscreen GLX context of a requested version and profile, builds programs in it from
 * GLSL or SPIR-V, and reads back what they draw or store in images. The constructor gets display,
 * pbuffer and context in turn, loads the entry points last and keeps a failure as text, so
 * get_error must be empty before draw or run_images is called. Both of these build the program
 * first, render into a framebuffer object of their own and remove it and the program before they
 * return. Failures travel as strings, where empty means success.
 */
#include "tests/gl/sl/program_context.h"
#include <X11/Xlib.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <GL/glxext.h>
#include "tests/gl/glx_pbuffer.h"

namespace QorTest {

namespace {

// A context the driver cannot make is refused with an asynchronous X error.
int x_error_code = 0;

// Xlib's default handler ends the process on such an error. This one keeps the code for open to
// look at and lets the test go on; Xlib ignores the returned value.
int record_x_error(Display*, XErrorEvent* event)
{
	x_error_code = event->error_code;
	return 0;
}

/** The entry points, each typed as the registry declares it. */
struct Api
{
	// glext.h has PFNGL types only from OpenGL 1.2 on, so the functions of 1.0 and 1.1 are typed
	// by hand.
	void (*Viewport)(GLint, GLint, GLsizei, GLsizei);
	void (*ClearColor)(GLfloat, GLfloat, GLfloat, GLfloat);
	void (*Clear)(GLbitfield);
	void (*Disable)(GLenum);
	void (*Finish)();
	void (*PixelStorei)(GLenum, GLint);
	void (*ReadPixels)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
	void (*DrawArrays)(GLenum, GLint, GLsizei);
	const GLubyte* (*GetString)(GLenum);
	void (*GenTextures)(GLsizei, GLuint*);
	void (*BindTexture)(GLenum, GLuint);
	void (*TexParameteri)(GLenum, GLenum, GLint);
	void (*TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*);
	void (*DeleteTextures)(GLsizei, const GLuint*);
	PFNGLACTIVETEXTUREPROC ActiveTexture;
	PFNGLCREATESHADERPROC CreateShader;
	PFNGLSHADERSOURCEPROC ShaderSource;
	PFNGLCOMPILESHADERPROC CompileShader;
	PFNGLGETSHADERIVPROC GetShaderiv;
	PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
	PFNGLDELETESHADERPROC DeleteShader;
	PFNGLCREATEPROGRAMPROC CreateProgram;
	PFNGLATTACHSHADERPROC AttachShader;
	PFNGLBINDATTRIBLOCATIONPROC BindAttribLocation;
	PFNGLLINKPROGRAMPROC LinkProgram;
	PFNGLGETPROGRAMIVPROC GetProgramiv;
	PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog;
	PFNGLUSEPROGRAMPROC UseProgram;
	PFNGLDELETEPROGRAMPROC DeleteProgram;
	PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
	PFNGLUNIFORM1IPROC Uniform1i;
	PFNGLUNIFORM1FPROC Uniform1f;
	PFNGLUNIFORM4FVPROC Uniform4fv;
	PFNGLUNIFORMMATRIX2X3FVPROC UniformMatrix2x3fv;
	PFNGLGENBUFFERSPROC GenBuffers;
	PFNGLBINDBUFFERPROC BindBuffer;
	PFNGLBUFFERDATAPROC BufferData;
	PFNGLDELETEBUFFERSPROC DeleteBuffers;
	PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer;
	PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray;
	PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
	PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
	PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
	PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
	PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
	PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
	PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
	PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus;
	PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
	// Only where the version has them.
	PFNGLBINDFRAGDATALOCATIONPROC BindFragDataLocation;
	PFNGLGENVERTEXARRAYSPROC GenVertexArrays;
	PFNGLBINDVERTEXARRAYPROC BindVertexArray;
	PFNGLDELETEVERTEXARRAYSPROC DeleteVertexArrays;
	PFNGLSHADERBINARYPROC ShaderBinary;
	PFNGLSPECIALIZESHADERARBPROC SpecializeShader;
	PFNGLGETUNIFORMBLOCKINDEXPROC GetUniformBlockIndex;
	PFNGLUNIFORMBLOCKBINDINGPROC UniformBlockBinding;
	PFNGLBINDBUFFERBASEPROC BindBufferBase;
};

template<typename F>
void load(F& function, const char* name)
{
	// F comes from the member, so nothing checks that the name and the signature belong together.
	// GLX may return a pointer even for a function the context does not support, which is why
	// load_api goes by flags and not by the result.
	function = reinterpret_cast<F>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}

void load_api(Api& gl, bool vertex_arrays, bool frag_data, bool uniform_blocks, bool spirv)
{
	load(gl.Viewport, "glViewport");
	load(gl.ClearColor, "glClearColor");
	load(gl.Clear, "glClear");
	load(gl.Disable, "glDisable");
	load(gl.Finish, "glFinish");
	load(gl.PixelStorei, "glPixelStorei");
	load(gl.ReadPixels, "glReadPixels");
	load(gl.DrawArrays, "glDrawArrays");
	load(gl.GetString, "glGetString");
	load(gl.GenTextures, "glGenTextures");
	load(gl.BindTexture, "glBindTexture");
	load(gl.TexParameteri, "glTexParameteri");
	load(gl.TexImage2D, "glTexImage2D");
	load(gl.DeleteTextures, "glDeleteTextures");
	load(gl.ActiveTexture, "glActiveTexture");
	load(gl.CreateShader, "glCreateShader");
	load(gl.ShaderSource, "glShaderSource");
	load(gl.CompileShader, "glCompileShader");
	load(gl.GetShaderiv, "glGetShaderiv");
	load(gl.GetShaderInfoLog, "glGetShaderInfoLog");
	load(gl.DeleteShader, "glDeleteShader");
	load(gl.CreateProgram, "glCreateProgram");
	load(gl.AttachShader, "glAttachShader");
	load(gl.BindAttribLocation, "glBindAttribLocation");
	load(gl.LinkProgram, "glLinkProgram");
	load(gl.GetProgramiv, "glGetProgramiv");
	load(gl.GetProgramInfoLog, "glGetProgramInfoLog");
	load(gl.UseProgram, "glUseProgram");
	load(gl.DeleteProgram, "glDeleteProgram");
	load(gl.GetUniformLocation, "glGetUniformLocation");
	load(gl.Uniform1i, "glUniform1i");
	load(gl.Uniform1f, "glUniform1f");
	load(gl.Uniform4fv, "glUniform4fv");
	load(gl.UniformMatrix2x3fv, "glUniformMatrix2x3fv");
	load(gl.GenBuffers, "glGenBuffers");
	load(gl.BindBuffer, "glBindBuffer");
	load(gl.BufferData, "glBufferData");
	load(gl.DeleteBuffers, "glDeleteBuffers");
	load(gl.VertexAttribPointer, "glVertexAttribPointer");
	load(gl.EnableVertexAttribArray, "glEnableVertexAttribArray");
	load(gl.GenRenderbuffers, "glGenRenderbuffers");
	load(gl.BindRenderbuffer, "glBindRenderbuffer");
	load(gl.RenderbufferStorage, "glRenderbufferStorage");
	load(gl.DeleteRenderbuffers, "glDeleteRenderbuffers");
	load(gl.GenFramebuffers, "glGenFramebuffers");
	load(gl.BindFramebuffer, "glBindFramebuffer");
	load(gl.FramebufferRenderbuffer, "glFramebufferRenderbuffer");
	load(gl.CheckFramebufferStatus, "glCheckFramebufferStatus");
	load(gl.DeleteFramebuffers, "glDeleteFramebuffers");
	// Api has no initialisers, so these must be set to null before the flags are looked at: build,
	// draw and set_up_block test them to choose their path.
	gl.BindFragDataLocation = nullptr;
	gl.GenVertexArrays = nullptr;
	gl.BindVertexArray = nullptr;
	gl.DeleteVertexArrays = nullptr;
	gl.ShaderBinary = nullptr;
	gl.SpecializeShader = nullptr;
	gl.GetUniformBlockIndex = nullptr;
	gl.UniformBlockBinding = nullptr;
	gl.BindBufferBase = nullptr;
	if(uniform_blocks)
	{
		load(gl.GetUniformBlockIndex, "glGetUniformBlockIndex");
		load(gl.UniformBlockBinding, "glUniformBlockBinding");
		load(gl.BindBufferBase, "glBindBufferBase");
	}
	if(frag_data)
		load(gl.BindFragDataLocation, "glBindFragDataLocation");
	if(vertex_arrays)
	{
		load(gl.GenVertexArrays, "glGenVertexArrays");
		load(gl.BindVertexArray, "glBindVertexArray");
		load(gl.DeleteVertexArrays, "glDeleteVertexArrays");
	}
	if(spirv)
	{
		load(gl.ShaderBinary, "glShaderBinary");
		load(gl.SpecializeShader, "glSpecializeShaderARB");
	}
}

std::string read_log(GLuint name, bool program, const Api& gl)
{
	// A log longer than 4095 characters is cut, as the driver counts the closing null in the size.
	// The zeroed array reads as an empty string if nothing is written.
	char log[4096] = { };
	if(program)
		gl.GetProgramInfoLog(name, sizeof(log), nullptr, log);
	else
		gl.GetShaderInfoLog(name, sizeof(log), nullptr, log);
	return log;
}

} // namespace

struct ProgramContext::Private
{
	// Null or zero marks what open did not reach, and the destructor goes by that.
	Display* display = nullptr;
	GLXContext context = nullptr;
	GLXPbuffer pbuffer = 0;
	std::string error;
	// Holds no usable pointers until open has succeeded, since load_api runs at its end.
	Api gl;

	std::string open(Profile, unsigned major, unsigned minor);
	std::string build(const ProgramSource&, GLuint program);
	void set_up_draw(const ProgramSource&, const ProgramDraw&, GLuint program, GLuint (&buffers)[3], GLuint& texture);
	void set_up_block(const ProgramSource&, const ProgramDraw&, GLuint program, GLuint buffer);
	void draw(const ProgramSource&, const ProgramDraw&, GLuint program, std::vector<unsigned char>& pixels);
};

// Returns at the first step that fails. What was made until then stays in the members for the
// destructor to release.
std::string ProgramContext::Private::open(Profile p, unsigned maj, unsigned minor)
{
	// The pixels go to a framebuffer object of 8-bit RGBA, whatever the pbuffer holds.
	GLXFBConfig config;
	std::string failure = open_glx_pbuffer(display, config, pbuffer, 1, 1);
	if(!failure.empty())
		return failure;

	auto create = reinterpret_cast<PFNGLXCREATECONTEXTATTRIBSARBPROC>(
		glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
	if(!create)
		return "no glXCreateContextAttribsARB";
	// The ES2 bit also serves OpenGL ES 3.x, the version attributes telling them apart. For
	// desktop versions below 3.2 GLX ignores the profile mask.
	int mask = (p==ES ? GLX_CONTEXT_ES2_PROFILE_BIT_EXT : p==CORE ? GLX_CONTEXT_CORE_PROFILE_BIT_ARB :
		GLX_CONTEXT_COMPATIBILITY_PROFILE_BIT_ARB);
	const int context_attribs[] = { GLX_CONTEXT_MAJOR_VERSION_ARB, int(maj), GLX_CONTEXT_MINOR_VERSION_ARB, int(minor),
		GLX_CONTEXT_PROFILE_MASK_ARB, mask, None };
	// The handler belongs to the whole process, so it is replaced only around this one request.
	XErrorHandler old_handler = XSetErrorHandler(record_x_error);
	x_error_code = 0;
	context = create(display, config, nullptr, True, context_attribs);
	// Waits until the server has answered. Without it the error could arrive after the old handler
	// is back and end the process.
	XSync(display, False);
	XSetErrorHandler(old_handler);
	if(!context || x_error_code)
	{
		// The client may hold a handle although the server refused the context; clearing it keeps
		// the destructor from destroying it.
		context = nullptr;
		return "the driver makes no such context (X error "+std::to_string(x_error_code)+")";
	}
	if(!glXMakeContextCurrent(display, pbuffer, pbuffer, context))
		return "cannot make the context current";

	bool es = (p==ES);
	bool version_3 = (maj>=3);
	// Desktop 3.0 gets vertex arrays and fragment data but no uniform blocks, which begin at 3.1;
	// 4.0 has them through maj>3 although its minor is 0. ES 3.0 has blocks at once but no
	// glBindFragDataLocation. The SPIR-V functions are for desktop 4.0 and up.
	load_api(gl, version_3, (!es && version_3), (version_3 && (es || minor>=1 || maj>3)), (!es && maj>=4));
	return std::string();
}

ProgramContext::ProgramContext(Profile profile, unsigned major, unsigned minor):
	priv(new Private)
{
	// A failed open still leaves a complete object, so the destructor runs and frees what was
	// obtained.
	priv->error = priv->open(profile, major, minor);
}

ProgramContext::~ProgramContext()
{
	if(priv->display)
	{
		// The context is released before it is destroyed, since GLX puts off destroying one that
		// is current. The display closes last because the calls before it need the connection.
		glXMakeContextCurrent(priv->display, None, None, nullptr);
		if(priv->context)
			glXDestroyContext(priv->display, priv->context);
		if(priv->pbuffer)
			glXDestroyPbuffer(priv->display, priv->pbuffer);
		XCloseDisplay(priv->display);
	}
	delete priv;
}

const std::string& ProgramContext::get_error() const
{
	return priv->error;
}

std::string ProgramContext::get_version_text() const
{
	// After a failed open GetString is not loaded, so it must not be called.
	if(!priv->error.empty())
		return std::string();
	auto text = [this](GLenum name){
		const GLubyte* s = priv->gl.GetString(name);
		// glGetString gives null on an error, and a std::string cannot be made from null.
		return std::string(s ? reinterpret_cast<const char*>(s) : "");
	};
	return text(GL_VERSION)+" / "+text(GL_SHADING_LANGUAGE_VERSION);
}

// Makes one shader per stage, applies the locations and links. The stages after a failed one are
// still compiled, but the first failure is the one reported.
std::string ProgramContext::Private::build(const ProgramSource& source, GLuint program)
{
	std::string failure;
	std::vector<GLuint> shaders;
	for(const ProgramSource::Stage& s: source.stages)
	{
		GLuint shader = gl.CreateShader(s.type);
		shaders.push_back(shader);
		// A shader may be attached before it has a source; it has to be compiled only by the time
		// of the link.
		gl.AttachShader(program, shader);
		if(source.spirv.empty())
		{
			const char* text = s.glsl.c_str();
			// The null length array makes the driver read up to the closing null that c_str
			// supplies.
			gl.ShaderSource(shader, 1, &text, nullptr);
			gl.CompileShader(shader);
		}
		else
		{
			if(!gl.ShaderBinary || !gl.SpecializeShader)
				return "no SPIR-V entry points";
			// The whole module goes to the shader of each stage, its size in bytes at 4 a word.
			// Specialising then picks the entry point "main" of the shader's own stage, with no
			// constants replaced.
			gl.ShaderBinary(1, &shader, GL_SHADER_BINARY_FORMAT_SPIR_V_ARB, source.spirv.data(), source.spirv.size()*4);
			gl.SpecializeShader(shader, "main", 0, nullptr, nullptr);
		}
		GLint ok = 0;
		// Specialising sets the compile status too, so one check serves both forms.
		gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
		if(!ok && failure.empty())
			failure = "compile of shader type "+std::to_string(s.type)+": "+read_log(shader, false, gl);
	}
	// As the engine's program code does, for what the text could not say.
	for(const auto& a: source.vertex_attributes)
		gl.BindAttribLocation(program, a.second, a.first.c_str());
	// Like the attribute locations, these take effect at the next link, so they must come before
	// LinkProgram.
	if(gl.BindFragDataLocation)
		for(const auto& o: source.fragment_outputs)
			gl.BindFragDataLocation(program, o.second, o.first.c_str());
	// Linking with a shader that did not compile would fail as well, and its log would replace the
	// more useful one.
	if(failure.empty())
	{
		gl.LinkProgram(program);
		GLint ok = 0;
		gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
		if(!ok)
			failure = "link: "+read_log(program, true, gl);
	}
	// An attached shader is only marked here and lives on until the caller deletes the program.
	for(GLuint s: shaders)
		gl.DeleteShader(s);
	return failure;
}

void ProgramContext::Private::set_up_block(const ProgramSource& source, const ProgramDraw& d, GLuint program, GLuint buffer)
{
	// An invalid index means that the program has no active block of this name. A SPIR-V program
	// need not keep names, so there it proves nothing and the buffer is filled all the same.
	GLuint index = (gl.GetUniformBlockIndex ? gl.GetUniformBlockIndex(program, d.block_name.c_str()) : GL_INVALID_INDEX);
	if(index==GL_INVALID_INDEX && source.spirv.empty())
	{
		// A name the program lacks gives location -1, which the glUniform functions ignore, so a
		// program without these members needs no case of its own.
		gl.Uniform4fv(gl.GetUniformLocation(program, d.vec4_member.c_str()), 1, d.block_vec4);
		gl.Uniform1f(gl.GetUniformLocation(program, d.float_member.c_str()), d.block_float);
		// As the engine sets a loose matrix: column after column, not transposed.
		if(!d.matrix_member.empty())
			gl.UniformMatrix2x3fv(gl.GetUniformLocation(program, d.matrix_member.c_str()), 1, GL_FALSE, d.block_matrix);
		return;
	}
	if(!gl.BindBufferBase)
		return;
	// std140: the vec4 at 0, the float at 16, the row-major matrix's three rows from 32 on.
	float data[20] = { d.block_vec4[0], d.block_vec4[1], d.block_vec4[2], d.block_vec4[3], d.block_float };
	// The source has three values a column, while each row here fills a slot of four floats from
	// index 8, byte 32. Column 1, row 2 is block_matrix[5] and goes to data[17], byte 68. The
	// three rows end at byte 80, the size of data.
	for(unsigned r=0; r<3; ++r)
		for(unsigned c=0; c<2; ++c)
			data[8+r*4+c] = d.block_matrix[c*3+r];
	gl.BindBuffer(GL_UNIFORM_BUFFER, buffer);
	gl.BufferData(GL_UNIFORM_BUFFER, sizeof(data), data, GL_STATIC_DRAW);
	gl.BindBufferBase(GL_UNIFORM_BUFFER, d.block_binding, buffer);
	// The buffer sits at block_binding, so a binding listed for the block must be that same number
	// for the block to read it. With no entry the block keeps the binding the program gave it.
	auto i = source.uniform_block_bindings.find(d.block_name);
	if(i!=source.uniform_block_bindings.end() && index!=GL_INVALID_INDEX)
		gl.UniformBlockBinding(program, index, i->second);
}

// Leaves the program in use and the texture and arrays bound for the draw call, and hands back the
// names for draw to delete. Draw binds its vertex array object beforehand, since the attribute
// state is recorded there.
void ProgramContext::Private::set_up_draw(const ProgramSource& source, const ProgramDraw& d, GLuint program,
	GLuint (&buffers)[3], GLuint& texture)
{
	// The glUniform functions act on the program in use, so this comes before them.
	gl.UseProgram(program);
	// For SPIR-V no texture binding is applied, so the module itself must place its samplers at
	// their units.
	if(source.spirv.empty())
	{
		for(const auto& t: source.texture_bindings)
			gl.Uniform1i(gl.GetUniformLocation(program, t.first.c_str()), t.second);
		gl.Uniform1f(gl.GetUniformLocation(program, d.uniform_name.c_str()), d.uniform_value);
	}
	else
		gl.Uniform1f(d.uniform_location, d.uniform_value);

	gl.GenTextures(1, &texture);
	gl.ActiveTexture(GL_TEXTURE0+d.texture_unit);
	gl.BindTexture(GL_TEXTURE_2D, texture);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, d.texel);

	// The first holds positions, the second colours and the third the uniform block, which stays
	// unfilled when there is no block name.
	gl.GenBuffers(3, buffers);
	if(!d.block_name.empty())
		set_up_block(source, d, program, buffers[2]);
	const std::vector<float>* data[2] = { &d.positions, &d.colours };
	const GLint sizes[2] = { 2, 4 };
	// Here i is the buffer, the attribute location and the index of the size at once, so positions
	// must be at location 0 and colours at location 1.
	for(unsigned i=0; i<2; ++i)
	{
		gl.BindBuffer(GL_ARRAY_BUFFER, buffers[i]);
		gl.BufferData(GL_ARRAY_BUFFER, data[i]->size()*sizeof(float), data[i]->data(), GL_STATIC_DRAW);
		// Takes the data from the buffer bound to GL_ARRAY_BUFFER at this moment, so the binding
		// above must come first. Stride 0 means tightly packed, and the null pointer is offset 0
		// in the buffer.
		gl.VertexAttribPointer(i, sizes[i], GL_FLOAT, GL_FALSE, 0, nullptr);
		gl.EnableVertexAttribArray(i);
	}
}

void ProgramContext::Private::draw(const ProgramSource& source, const ProgramDraw& d, GLuint program,
	std::vector<unsigned char>& pixels)
{
	// A core profile draws only with a vertex array object bound.
	GLuint vertex_array = 0;
	if(gl.GenVertexArrays)
	{
		gl.GenVertexArrays(1, &vertex_array);
		gl.BindVertexArray(vertex_array);
	}
	// The initial viewport has the size of the pbuffer, not of the framebuffer object.
	gl.Viewport(0, 0, width, height);
	gl.Disable(GL_DEPTH_TEST);
	gl.ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	// A pixel that no triangle covers therefore reads back as four zeros.
	gl.Clear(GL_COLOR_BUFFER_BIT);

	GLuint buffers[3] = { 0, 0, 0 };
	GLuint texture = 0;
	set_up_draw(source, d, program, buffers, texture);
	// The default patch is of three vertices.
	bool patches = false;
	for(const ProgramSource::Stage& s: source.stages)
		patches |= (s.type==GL_TESS_CONTROL_SHADER || s.type==GL_TESS_EVALUATION_SHADER);
	// Two floats make a vertex, so 24 floats are 12 vertices or four triangles. With tessellation
	// stages GL accepts patches only, and these take the same vertices three at a time.
	gl.DrawArrays((patches ? GL_PATCHES : GL_TRIANGLES), 0, d.positions.size()/2);
	gl.Finish();
	pixels.assign(width*height*4, 0);
	// Rows then follow each other without padding at any width, which fits the 8*2*4 = 64 bytes
	// assigned above.
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());

	gl.UseProgram(0);
	gl.DeleteTextures(1, &texture);
	gl.BindBuffer(GL_ARRAY_BUFFER, 0);
	// The pointer tells whether this context knows the uniform buffer target; binding to an
	// unknown target is a GL error.
	if(gl.BindBufferBase)
		gl.BindBuffer(GL_UNIFORM_BUFFER, 0);
	gl.DeleteBuffers(3, buffers);
	if(vertex_array)
	{
		gl.BindVertexArray(0);
		gl.DeleteVertexArrays(1, &vertex_array);
	}
}

// Gives the program an 8-bit RGBA target and passes the drawing on to Private::draw. On a failure
// pixels is left as it was.
std::string ProgramContext::draw(const ProgramSource& source, const ProgramDraw& d, std::vector<unsigned char>& pixels)
{
	Api& gl = priv->gl;
	GLuint program = gl.CreateProgram();
	std::string failure = priv->build(source, program);
	if(failure.empty())
	{
		GLuint colour = 0;
		gl.GenRenderbuffers(1, &colour);
		gl.BindRenderbuffer(GL_RENDERBUFFER, colour);
		gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
		GLuint framebuffer = 0;
		gl.GenFramebuffers(1, &framebuffer);
		gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
		gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
		if(gl.CheckFramebufferStatus(GL_FRAMEBUFFER)!=GL_FRAMEBUFFER_COMPLETE)
			failure = "the framebuffer is incomplete";
		else
			priv->draw(source, d, program, pixels);
		// Makes the pbuffer the target again before the framebuffer object goes.
		gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
		gl.DeleteFramebuffers(1, &framebuffer);
		gl.DeleteRenderbuffers(1, &colour);
	}
	gl.DeleteProgram(program);
	return failure;
}

// After a failure the later steps are passed over instead of returning, so that the deletions at
// the end still run.
std::string ProgramContext::run_images(const ProgramSource& source, const std::vector<float>& positions,
	std::vector<std::vector<float>>& images)
{
	// Only a test of images asks for these.
	PFNGLTEXSTORAGE2DPROC TexStorage2D;
	void (*TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, const void*);
	PFNGLBINDIMAGETEXTUREPROC BindImageTexture;
	PFNGLDISPATCHCOMPUTEPROC DispatchCompute;
	PFNGLMEMORYBARRIERPROC MemoryBarrier;
	PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D;
	// Loaded whatever the version, so the context must itself offer images and compute shaders, as
	// OpenGL ES 3.1 does.
	load(TexStorage2D, "glTexStorage2D");
	load(TexSubImage2D, "glTexSubImage2D");
	load(BindImageTexture, "glBindImageTexture");
	load(DispatchCompute, "glDispatchCompute");
	load(MemoryBarrier, "glMemoryBarrier");
	load(FramebufferTexture2D, "glFramebufferTexture2D");

	Api& gl = priv->gl;
	GLuint program = gl.CreateProgram();
	std::string failure = priv->build(source, program);
	std::vector<GLuint> textures(images.size(), 0);
	if(!textures.empty())
		gl.GenTextures(textures.size(), textures.data());
	GLuint framebuffer = 0;
	gl.GenFramebuffers(1, &framebuffer);
	gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
	for(unsigned i=0; (failure.empty() && i<textures.size()); ++i)
	{
		gl.BindTexture(GL_TEXTURE_2D, textures[i]);
		// OpenGL ES binds a texture as an image only if its storage is immutable, which
		// glTexImage2D would not make it.
		TexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, width, height);
		// Makes sure the upload finds 8*2*4 = 64 floats: a shorter element is filled up with
		// zeros, and a longer one is cut.
		images[i].resize(width*height*4);
		TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_FLOAT, images[i].data());
		BindImageTexture(i, textures[i], 0, GL_FALSE, 0, GL_READ_WRITE, GL_RGBA32F);
	}
	bool compute = false;
	for(const ProgramSource::Stage& s: source.stages)
		compute |= (s.type==GL_COMPUTE_SHADER);
	GLuint colour = 0;
	GLuint buffer = 0;
	GLuint vertex_array = 0;
	if(failure.empty())
	{
		gl.UseProgram(program);
		if(compute)
			DispatchCompute(width, height, 1);
		else
		{
			// The fragment stage needs a complete framebuffer to run, and so far this one has no
			// attachment. The colours drawn here are not read back.
			gl.GenRenderbuffers(1, &colour);
			gl.BindRenderbuffer(GL_RENDERBUFFER, colour);
			gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
			gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
			gl.GenVertexArrays(1, &vertex_array);
			gl.BindVertexArray(vertex_array);
			gl.GenBuffers(1, &buffer);
			gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
			gl.BufferData(GL_ARRAY_BUFFER, positions.size()*sizeof(float), positions.data(), GL_STATIC_DRAW);
			gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
			gl.EnableVertexAttribArray(0);
			gl.Viewport(0, 0, width, height);
			gl.Disable(GL_DEPTH_TEST);
			gl.DrawArrays(GL_TRIANGLES, 0, positions.size()/2);
		}
		// Image stores are not ordered against later reads by themselves; without the barrier
		// ReadPixels could return old texels.
		MemoryBarrier(GL_ALL_BARRIER_BITS);
		gl.UseProgram(0);
	}
	// Read through the framebuffer: OpenGL ES has no glGetTexImage.
	gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
	for(unsigned i=0; (failure.empty() && i<textures.size()); ++i)
	{
		// Each texture in turn takes the attachment point, the first one displacing the
		// renderbuffer.
		FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures[i], 0);
		// OpenGL ES before 3.2 renders to 32-bit floats only through an extension, so this check
		// can fail there; the loop condition then ends the reading.
		if(gl.CheckFramebufferStatus(GL_FRAMEBUFFER)!=GL_FRAMEBUFFER_COMPLETE)
			failure = "an image's framebuffer is incomplete";
		else
			gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, images[i].data());
	}
	// Non-zero only after the triangle path, which makes the buffer along with it.
	if(vertex_array)
	{
		gl.BindBuffer(GL_ARRAY_BUFFER, 0);
		gl.DeleteBuffers(1, &buffer);
		gl.BindVertexArray(0);
		gl.DeleteVertexArrays(1, &vertex_array);
	}
	gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
	gl.DeleteFramebuffers(1, &framebuffer);
	if(colour)
		gl.DeleteRenderbuffers(1, &colour);
	if(!textures.empty())
		gl.DeleteTextures(textures.size(), textures.data());
	gl.DeleteProgram(program);
	return failure;
}

} // namespace QorTest
