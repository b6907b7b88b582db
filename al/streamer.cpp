#include "al/streamer.h"
#include <algorithm>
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
	left = UINT64_MAX;
	start(d);
}

void Streamer::play(SoundDecoder& d, const Time::TimeDelta& length)
{
	std::uint64_t rate = static_cast<std::uint64_t>(d.get_frequency())*get_unit_size(d.get_format());
	std::uint64_t usec = static_cast<std::uint64_t>(std::max<std::int64_t>(length.raw(), 0));
	std::uint64_t bytes = usec/1000000*rate+usec%1000000*rate/1000000;
	// Whole sample frames: a part of one would shift every later sample.
	unsigned frame = get_unit_size(d.get_format());
	left = frame ? bytes/frame*frame : 0;
	start(d);
}

void Streamer::start(SoundDecoder& d)
{
	decoder = &d;
	// Buffers left from a queue that played out belong to the time before this play.
	unqueue_processed();
	start_pending = false;
	starved = false;
	start_offset = 0;
	played = 0;
	unit = get_unit_size(d.get_format());
	byte_rate = static_cast<std::uint64_t>(d.get_frequency())*unit;
	tick();
}

void Streamer::stop()
{
	decoder = nullptr;
	start_offset = 0;
	start_pending = false;
	starved = false;
	source.stop();
	// A source that never started counts nothing processed: its queue would stay, unheard.
	if(source.get_state()==INITIAL)
	{
		source.clear_buffers();
		buffers.clear();
	}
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
	if(decoder->eof() || !left)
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
	SourceState state = source.get_state();
	std::uint64_t bytes = played+(state==PLAYING || state==PAUSED ? source.get_offset() : start_offset);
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
		while(filled<chunk && left)
		{
			unsigned n = decoder->read(scratch.data()+filled, static_cast<unsigned>(std::min<std::uint64_t>(chunk-filled, left)));
			if(!n)
				break;
			filled += n;
			left -= std::min<std::uint64_t>(n, left);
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
			start_source();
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
		start_source();
}

void Streamer::start_source()
{
	// Set just before the play: a stop or a rewind forgets it.
	if(start_offset)
		source.set_offset(start_offset);
	start_offset = 0;
	source.play();
}

std::uint64_t Streamer::queued_bytes() const
{
	std::uint64_t total = 0;
	for(const auto& b: buffers)
		total += b->get_size();
	return total;
}

bool Streamer::advance(const Time::TimeDelta& by)
{
	if(by.raw()<=0)
		return true;
	if(!byte_rate || buffers.empty())
		return false;
	std::uint64_t usec = static_cast<std::uint64_t>(by.raw());
	std::uint64_t bytes = (usec/1000000*byte_rate+usec%1000000*byte_rate/1000000)/unit*unit;
	SourceState state = source.get_state();
	bool started = state==PLAYING || state==PAUSED;
	std::uint64_t to = (started ? source.get_offset() : start_offset)+bytes;
	// The last byte is kept: an offset at the queue's end is refused.
	if(to>=queued_bytes())
		return false;
	if(started)
		source.set_offset(static_cast<unsigned>(to));
	else
		start_offset = static_cast<unsigned>(to);
	return true;
}

} // namespace AL
} // namespace Qor
