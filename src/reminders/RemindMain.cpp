// tevuna-remind: what `tevuna --remind` becomes, so that the process that stays resident all
// day loads neither the widgets nor the pictures and fonts.
#include "reminders/ResidentReminders.h"

int main(int argc, char *argv[])
{
    return tevuna::resident::serve(argc, argv);
}
