#include "demo/lorvaneparty6_app.h"
#include "demo/lorvaneparty6.h"
#ifdef QOR_TEST_CAPTURE
#include <cstdlib>
#include <string>
#endif

using namespace Qor;

LorvaneParty6App::Resources::Resources():
	DemoScene::Resources("lp6.qdp")
{ }

LorvaneParty6App::LorvaneParty6App(int argc, char** argv):
	Launcher<LorvaneParty6App>(argc, argv)
{
	resources.set_ui_text_resources("minya-nouvelle-36-sdf.font", "text.tech");
#ifdef QOR_TEST_CAPTURE
	// Test builds only: the shipped command line has no way to ask for frames.
	if(const char* file = std::getenv("QOR_CAPTURE_FILE"))
	{
		const char* stride = std::getenv("QOR_CAPTURE_STRIDE");
		set_capture(file, stride ? std::stoul(stride) : 1);
	}
#endif
}

LorvaneParty6App::~LorvaneParty6App()
{
	// The demo, its stage and the launch screen point into the resources, which go first otherwise.
	release_demo();
}

std::unique_ptr<DemoScene::Demo> LorvaneParty6App::create_demo(GL::View& view)
{
	return std::make_unique<LorvaneParty6>(view, resources);
}
