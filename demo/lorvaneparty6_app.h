#ifndef DEMO_LORVANEPARTY6_APP_H
#define DEMO_LORVANEPARTY6_APP_H

#include "demoscene/launcher.h"
#include "demoscene/resources.h"

/// The program: the launcher with the demo's resources, which creates LorvaneParty6.
class LorvaneParty6App: public Qor::DemoScene::Launcher<LorvaneParty6App>
{
public:
	/// The data from "data" or, without it, the pack file "lp6.qdp".
	class Resources: public Qor::DemoScene::Resources
	{
	public:
		Resources();
	};

private:
	Resources resources;

public:
	LorvaneParty6App(int argc, char** argv);
	~LorvaneParty6App() override;

	Qor::DemoScene::Resources& get_resources() override { return resources; }
	std::unique_ptr<Qor::DemoScene::Demo> create_demo(Qor::GL::View&) override;
};

#endif
