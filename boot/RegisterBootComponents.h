// The start-up components by the names the boot and main scenes use.
#pragma once

void RegisterBootComponents();
