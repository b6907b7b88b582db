// Starts the scenario application with no arguments at all, not even a program name, and
// with start-up data that the callback sees before the main loop.
#include <cstdio>
#include "core/application.h"

namespace {

int data = 42;

void callback(void* d)
{
	std::printf("callback %d\n", *static_cast<int*>(d));
	std::printf("data %d\n", *static_cast<int*>(Qor::Application::get_data()));
}

} // namespace

int main()
{
	char* argv[] = { nullptr };
	return Qor::Application::run(0, argv, &data, callback);
}
