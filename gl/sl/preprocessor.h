#ifndef QOR_GL_SL_PREPROCESSOR_H
#define QOR_GL_SL_PREPROCESSOR_H

#include <string>
#include <sigc++/signal.h>
#include "gl/sl/stage.h"
#include "gl/version.h"

namespace Qor {
namespace GL {
namespace SL {

class Tokenizer;

/** Reads the directive lines the tokenizer hands over and reports what they
say through signals.  There are no macros and no conditional compilation. */
class Preprocessor
{
public:
	sigc::signal<void, const Version&> signal_version;
	/** Source number and name of a source pragma. */
	sigc::signal<void, unsigned, const std::string&> signal_source;
	sigc::signal<void, Stage::Type> signal_stage_change;
	/** Source number (-1 when none was given) and line of a line directive. */
	sigc::signal<void, int, unsigned> signal_line;

private:
	Tokenizer& tokenizer;

public:
	explicit Preprocessor(Tokenizer&);

	/** Handles one directive line. */
	void preprocess();

private:
	void preprocess_version();
	void preprocess_line();
	void preprocess_pragma();
	void preprocess_qor_pragma();
	void preprocess_stage();
	void preprocess_source();
	unsigned parse_number();
	void expect_end_of_line();
};

} // namespace SL
} // namespace GL
} // namespace Qor

#endif
