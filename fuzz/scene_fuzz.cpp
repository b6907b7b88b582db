// Feeds arbitrary scene text to the generic scene loader on a GL device of a private X server, with
// fresh global resources holding two objects (one drawable instanced, one empty) for every input;
// what loads is drawn once without a camera.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include "core/io/memory.h"
#include "datafile/collection_item_type.h"
#include "datafile/parser.h"
#include "fuzz/gl_fuzz_context.h"
#include "gl/framebuffer.h"
#include "gl/material/render_method.h"
#include "gl/material/technique.h"
#include "gl/mesh.h"
#include "gl/pipeline/program.h"
#include "gl/render/mesh_builder.h"
#include "gl/render/object.h"
#include "gl/render/renderer.h"
#include "gl/render/scene.h"
#include "gl/resources/resources.h"

using namespace Qor::GL;

namespace {

// The instance array takes attribute locations 13 to 15, one per vec4; only the xyz of its first
// element is used, as an offset.
class InstancedProgram: public Program
{
public:
	InstancedProgram()
	{
		GlslStages stages;
		stages.stages.emplace_back(SL::Stage::VERTEX, "#version 330 core\n"
			"layout(location=0) in vec3 vertex;\nlayout(location=13) in vec4 instance_transform[3];\n"
			"void main() { gl_Position = vec4(vertex+instance_transform[0].xyz, 1.0); }\n");
		add_stages(stages, SL::SourceMap());
	}
};

// Members are destroyed in reverse order, so technique, which is given the address of program,
// goes before it.
struct Content
{
	Mesh quad{VERTEX3};
	InstancedProgram program;
	Technique technique;

	Content()
	{
		MeshBuilder builder(quad);
		// Four strip vertices make two triangles: a square from -0.1 to 0.1 on both axes.
		builder.begin(TRIANGLE_STRIP);
		builder.vertex(-0.1f, -0.1f);
		builder.vertex(0.1f, -0.1f);
		builder.vertex(-0.1f, 0.1f);
		builder.vertex(0.1f, 0.1f);
		builder.end();
		technique.add_method(Tag()).set_shader_program(&program, nullptr);
	}
};

Content* content = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
	QorFuzz::open_gl_fuzz_context();
	// Built when control gets here, so the GL context is already open; being the later static, it
	// is also destroyed before the context.
	static Content c;
	content = &c;
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	Qor::IO::Memory mem(reinterpret_cast<const char*>(data), size);
	Resources resources(true);
	// Only the Object is made anew for each input; the mesh and technique behind it are shared by
	// all inputs.
	resources.add("quad.object", std::make_unique<Object>(&content->quad, &content->technique));
	resources.add("plain.object", std::make_unique<Object>());
	try
	{
		Qor::DataFile::Parser parser(mem, "fuzz.scene");
		Scene::GenericLoader loader(resources);
		loader.load(parser);
		Scene* scene = loader.get_created();
		loader.store_object(resources, "fuzz.scene");
		if(scene)
		{
			// Declared before the renderer, which is given its address, so that it is destroyed
			// after it.
			Framebuffer window_fb = Framebuffer::system();
			Renderer renderer;
			renderer.begin();
			renderer.set_framebuffer(&window_fb);
			scene->setup_frame(renderer);
			// The default tag is the one under which Content added its method.
			scene->render(renderer, Tag());
			scene->finish_frame();
			renderer.end();
		}
	}
	catch(const std::exception&)
	{ }
	return 0;
}
