"""The application starts, shows its main window and quits in order on SIGTERM."""

import tessal_atspi as ui

# The termination handshake gives workers at most about 3.2 s before the process leaves.
EXIT_BUDGET_SECONDS = 3.5


def test_main_window_shows_and_sigterm_quits():
    app = ui.start_app()
    main = app.window("Tessal")
    ui.screenshot("main window", main)

    returncode, seconds = app.terminate()
    assert returncode == 0, (f"Tessal was killed by signal {-returncode} instead of quitting in order"
                             if returncode < 0 else f"Tessal exited with {returncode} after SIGTERM")
    assert seconds <= EXIT_BUDGET_SECONDS, f"Tessal took {seconds:.2f} s to exit after SIGTERM"
