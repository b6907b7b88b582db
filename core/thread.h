#ifndef QOR_CORE_THREAD_H
#define QOR_CORE_THREAD_H

#include <atomic>
#include <memory>
#include <string>
#include "core/non_copyable.h"

namespace Qor {

/// A named thread running the virtual main. The destructor kills a running thread and joins it.
class Thread: private NonCopyable
{
private:
	struct Private;

	enum State
	{
		CREATED = 0,
		RUNNING = 1,
		FINISHED = 2,
		KILLED = 3,
		JOINED = 4
	};

	std::unique_ptr<Private> priv;
	std::string name;
	std::atomic<int> state{CREATED};

protected:
	explicit Thread(const std::string& name = std::string());

public:
	virtual ~Thread();

	/// Starts the thread; already_called when it was launched (or joined) before.
	void launch();

	/// Waits for a launched thread to end; afterwards the thread can never be launched.
	void join();

	/// Cancels a running thread; it ends at its next cancellation point.
	void kill();

protected:
	virtual void main() = 0;

private:
	static void* entry(void* arg);
};

/// The number of processors configured in the system, asked once.
int get_n_cpus();

} // namespace Qor

#endif
