#ifndef QOR_CORE_REGISTERED_APPLICATION_H
#define QOR_CORE_REGISTERED_APPLICATION_H

#include <memory>
#include <string>
#include "core/application.h"

namespace Qor {

/**
Base of the program's application class T, which needs a constructor taking argc and argv.
Deriving from it registers T's starter during static initialisation.
*/
template<typename T>
class RegisteredApplication: public Application
{
private:
	class Starter: public Application::Starter
	{
	public:
		std::unique_ptr<Application> create_app(int argc, char** argv) override
		{ return std::make_unique<T>(argc, argv); }
	};

	static Starter starter;

protected:
	explicit RegisteredApplication(const std::string& name = std::string()):
		Application(name)
	{
		// Naming the member here makes every program that constructs a T define it.
		(void)&starter;
	}
};

template<typename T>
typename RegisteredApplication<T>::Starter RegisteredApplication<T>::starter;

} // namespace Qor

#endif
