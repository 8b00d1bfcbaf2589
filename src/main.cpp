/*
 * Hands the process arguments to vorlek::run and returns its exit code.
 */
#include "platform/linux/shell/linux_app.h"

int main(int argc, char** argv) { return vorlek::run(argc, argv); }
