#include "al/streamer.h"
#include <vector>
#include "al/buffer.h"
#include "al/source.h"
#include "al/sound_decoder.h"

namespace Qor {
namespace AL {

namespace {

const unsigned max_queued = 4;

} // namespace

Streamer::Streamer(Source& s):
	source(s)
{ }

Streamer::~Streamer()
{
	source.stop();
	source.clear_buffers();
}

void Streamer::play(SoundDecoder& d)
{
	decoder = &d;
	// Buffers left from a queue that played out belong to the time before this play.
	unqueue_processed();
	played = 0;
	tick();
}

void Streamer::stop()
{
	decoder = nullptr;
	start_pending = false;
	source.stop();
}

void Streamer::tick()
{
	// Also covers the tick that met the end of the stream on a drained queue and dropped the decoder.
	if(start_pending)
		start_if_idle();
	unqueue_processed();
	if(!decoder)
		return;

	unsigned queued = source.get_n_queued_buffers();
	refill(queued);
	if(queued)
		start_if_idle();
	if(decoder->eof())
		decoder = nullptr;
}

bool Streamer::is_starved() const
{
	return decoder && !start_pending && !buffers.empty() && source.get_state()==STOPPED;
}

Time::TimeDelta Streamer::get_position() const
{
	if(!decoder)
		return Time::zero;
	unsigned bytes = played+source.get_offset();
	std::uint64_t rate = static_cast<std::uint64_t>(decoder->get_frequency())*get_unit_size(decoder->get_format());
	if(!rate)
		return Time::zero;
	return Time::TimeDelta(static_cast<std::int64_t>(bytes*1000000ULL/rate));
}

void Streamer::unqueue_processed()
{
	for(unsigned n = source.get_n_processed_buffers(); n>0 && !buffers.empty(); --n)
	{
		source.unqueue_buffers(*buffers.front());
		played += buffers.front()->get_size();
		buffers.pop_front();
	}
}

void Streamer::refill(unsigned queued)
{
	unsigned frequency = decoder->get_frequency();
	unsigned chunk = frequency&~15u;
	if(!chunk || queued>=max_queued)
		return;

	std::vector<char> scratch(chunk);
	for(unsigned slot = queued; slot<max_queued; ++slot)
	{
		unsigned filled = 0;
		while(filled<chunk)
		{
			unsigned n = decoder->read(scratch.data()+filled, chunk-filled);
			if(!n)
				break;
			filled += n;
		}
		if(!filled)
			continue;

		auto buffer = std::make_unique<Buffer>();
		buffer->data(decoder->get_format(), scratch.data(), filled, frequency);
		source.queue_buffers(*buffer);
		buffers.push_back(std::move(buffer));
		// Set here, not after the loop, so that a decoder error later in the loop keeps it.
		if(!queued)
			start_pending = true;
	}
}

void Streamer::start_if_idle()
{
	start_pending = false;
	SourceState state = source.get_state();
	if(state!=PLAYING && state!=PAUSED)
		source.play();
}

} // namespace AL
} // namespace Qor
