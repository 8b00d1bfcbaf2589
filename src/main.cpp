#include "platform/linux/linux_app.h"

int main() { return vorlek::run(); }
