// The registration of the module's bad-block schemes, which the module's
// start-up runs once, after the platform services are preset.
#pragma once

void RegisterBBSchemes();
