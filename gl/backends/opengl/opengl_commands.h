#ifndef QOR_GL_BACKENDS_OPENGL_OPENGL_COMMANDS_H
#define QOR_GL_BACKENDS_OPENGL_OPENGL_COMMANDS_H

namespace Qor {
namespace GL {

class Batch;
class PipelineState;
class QueryPool;
union ClearValue;

/**
Issues clears, draws, dispatches, resolves and queries.  Each command that
depends on the pipeline state applies it first, so no command runs with
stale GL state.
*/
class OpenGLCommands
{
private:
	const PipelineState* pipeline_state = nullptr;

public:
	/// Stores the state for later commands; null returns the context to its baseline.
	void use_pipeline(const PipelineState*);

	/// One value per attachment of the state's framebuffer; null values do nothing.
	void clear(const ClearValue*);
	void draw(const Batch&);
	void draw_instanced(const Batch&, unsigned count);
	void dispatch_compute(unsigned x, unsigned y, unsigned z);
	/// Copies the framebuffer into its resolve attachments without applying the state.
	void resolve_multisample();

	/// std::out_of_range for an index past the pool.
	void begin_query(const QueryPool&, unsigned index);
	void end_query(const QueryPool&, unsigned index);

	void flush();

private:
	const PipelineState& require_state(const char* command, bool framebuffer) const;
};

} // namespace GL
} // namespace Qor

#endif
