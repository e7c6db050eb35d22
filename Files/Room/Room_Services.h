// Puts the room functions into the runner's services table.
#pragma once

struct RunServices;

void Room_FillRunServices(RunServices& services);
