/*
 * Turns what the validators find into diagnostics on the stage. An error or other finding
 * remembers its provoking node, and notes added afterwards repeat that node's position, so a note
 * can only follow a finding.
 */
#include <stdexcept>
#include "gl/sl/analysis/validate.h"

namespace Qor {
namespace GL {
namespace SL {

void Validator::diagnose(Node& node, Node& provoker, Diagnostic::Severity severity, const std::string& message)
{
	Diagnostic diag;
	diag.severity = severity;
	diag.source = node.source;
	diag.line = node.line;
	diag.provoking_source = provoker.source;
	diag.provoking_line = provoker.line;
	diag.message = message;
	stage->diagnostics.push_back(diag);
	// Kept as a bare pointer, so the node has to stay alive until the last add_info that refers to
	// it.
	last_provoker = &provoker;
}

void Validator::error(Node& node, const std::string& message)
{
	diagnose(node, node, Diagnostic::ERR, message);
}

void Validator::add_info(Node& node, const std::string& message)
{
	if(!last_provoker)
		throw std::logic_error("Tried to add info without a previous provoker");
	Diagnostic diag;
	diag.severity = Diagnostic::INFO;
	diag.source = node.source;
	diag.line = node.line;
	diag.provoking_source = last_provoker->source;
	diag.provoking_line = last_provoker->line;
	diag.message = message;
	stage->diagnostics.push_back(diag);
}

} // namespace SL
} // namespace GL
} // namespace Qor
