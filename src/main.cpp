#include "platform/linux/linux_app.h"

int main(int argc, char** argv) { return vorlek::run(argc, argv); }
