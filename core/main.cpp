/*
 * Hands the command line to Application::run and returns its result.
 */
#include "core/application.h"

int main(int argc, char** argv)
{
	return Qor::Application::run(argc, argv);
}
