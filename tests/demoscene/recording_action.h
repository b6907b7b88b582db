/*
 * Gives sequencer tests an action that does nothing but log its calls. Several recorders can write
 * into one log, which then shows the order of calls between them as well as within each.
 */
#ifndef QOR_TESTS_DEMOSCENE_RECORDING_ACTION_H
#define QOR_TESTS_DEMOSCENE_RECORDING_ACTION_H

#include <cstdio>
#include <string>
#include <vector>
#include "demoscene/action.h"

namespace QorTest {

/// Writes every call it gets into a shared log, as "name call(args)".
class RecordingAction: public Qor::DemoScene::Action
{
private:
	std::string name;
	// Held by reference, so the log must outlive the action.
	std::vector<std::string>& log;

public:
	RecordingAction(const std::string& n, std::vector<std::string>& l): name(n), log(l) { }

	void validate() const override { }
	void start(float s, float l) override { add("start", s, l); }
	void beat(int b) override { log.push_back(name+" beat("+std::to_string(b)+")"); }
	void tick(float t, float dt) override { add("tick", t, dt); }
	void end(float e) override { add("end", e); }

private:
	void add(const char* call, float a)
	{
		char buf[64];
		// %g drops trailing zeros: start(1, 2.5) on "a" logs "a start(1,2.5)".
		std::snprintf(buf, sizeof(buf), "%s(%g)", call, a);
		log.push_back(name+" "+buf);
	}

	void add(const char* call, float a, float b)
	{
		char buf[96];
		std::snprintf(buf, sizeof(buf), "%s(%g,%g)", call, a, b);
		log.push_back(name+" "+buf);
	}
};

} // namespace QorTest

#endif
