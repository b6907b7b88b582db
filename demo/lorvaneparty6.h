#ifndef DEMO_LORVANEPARTY6_H
#define DEMO_LORVANEPARTY6_H

#include "demo/kaleidoscope_stage.h"
#include "demoscene/demo.h"

namespace Qor {
namespace DataFile { class Collection; }
namespace GL { class View; }
}

/// The demo: one kaleidoscope stage, the six action keywords, and the timeline "lorvaneparty6.demo".
class LorvaneParty6: public Qor::DemoScene::Demo
{
private:
	KaleidoscopeStage stage;

public:
	/// Both must outlive the demo; IO::file_not_found "lorvaneparty6.demo" when no source has it.
	LorvaneParty6(Qor::GL::View&, Qor::DataFile::Collection&);
	~LorvaneParty6() override;

	const KaleidoscopeStage& get_stage() const { return stage; }
};

#endif
