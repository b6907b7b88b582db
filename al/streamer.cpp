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
	start_pending = false;
	starved = false;
	played = 0;
	byte_rate = static_cast<std::uint64_t>(d.get_frequency())*get_unit_size(d.get_format());
	tick();
}

void Streamer::stop()
{
	decoder = nullptr;
	start_pending = false;
	starved = false;
	source.stop();
}

void Streamer::tick()
{
	starved = false;
	// Also covers the tick that met the end of the stream on a drained queue and dropped the decoder.
	if(start_pending)
		start_if_idle();
	// Held before it started: a stopped source reports the queue processed, though none was heard.
	if(start_pending)
		return;
	unqueue_processed();
	if(!decoder)
		return;

	unsigned queued = source.get_n_queued_buffers();
	std::size_t heard = refill(queued);
	if(queued)
		resume(heard);
	if(decoder->eof())
		decoder = nullptr;
}

bool Streamer::is_starved() const
{
	return decoder && (starved || (!start_pending && !buffers.empty() && source.get_state()==STOPPED));
}

Time::TimeDelta Streamer::get_position() const
{
	if(!byte_rate)
		return Time::zero;
	std::uint64_t bytes = played+source.get_offset();
	return Time::TimeDelta(static_cast<std::int64_t>(bytes*1000000ULL/byte_rate));
}

void Streamer::hold(bool h)
{
	held = h;
	SourceState state = source.get_state();
	if(held && state==PLAYING)
		source.pause();
	else if(!held && state==PAUSED)
		source.play();
	else if(!held && start_pending)
		start_if_idle();
}

void Streamer::unqueue_processed()
{
	for(unsigned n = source.get_n_processed_buffers(); n>0 && !buffers.empty(); --n)
		unqueue_front();
}

void Streamer::unqueue_front()
{
	source.unqueue_buffers(*buffers.front());
	played += buffers.front()->get_size();
	buffers.pop_front();
}

std::size_t Streamer::refill(unsigned queued)
{
	// Buffers at the head of the queue that were queued while the source still played; a stopped
	// source reports every buffer processed, so only this tells the heard ones from the rest.
	std::size_t heard = buffers.size();
	bool played_out = false;
	unsigned frequency = decoder->get_frequency();
	unsigned chunk = frequency&~15u;
	if(!chunk || queued>=max_queued)
		return heard;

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
		else if(!played_out)
		{
			played_out = source.get_state()==STOPPED;
			if(!played_out)
				heard = buffers.size();
		}
	}
	return heard;
}

void Streamer::resume(std::size_t heard)
{
	SourceState state = source.get_state();
	if(state==PLAYING || state==PAUSED)
		return;
	if(state!=STOPPED)
	{
		if(held)
			start_pending = true;
		else
			source.play();
		return;
	}
	// It played out while the refill decoded: started again it would begin at the head of the
	// queue, with what was already heard.  The rest waits for the next tick, unless the owner
	// seeks first.
	for(; heard>0 && !buffers.empty(); --heard)
		unqueue_front();
	starved = true;
	start_pending = !buffers.empty();
}

void Streamer::start_if_idle()
{
	if(held)
		return;
	start_pending = false;
	SourceState state = source.get_state();
	if(state!=PLAYING && state!=PAUSED)
		source.play();
}

} // namespace AL
} // namespace Qor
